// SPDX-License-Identifier: MIT
// A data directory opened once for many lookups: the handle interface's
// list below its C boundary.
//
// Opening reads the catalogue and the overlay's header a single time and
// keeps the overlay mapped (or, where it cannot be mapped, open); every
// lookup then runs the same search and composer as the exports' driver over
// that one snapshot of the files. Nothing is changed outside the list: no
// current directory, no file created or written, no lock taken, and no
// state shared with the exports or with other lists.
#ifndef KORVA_LOOKUP_OPEN_LIST_H_
#define KORVA_LOOKUP_OPEN_LIST_H_

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

#include "data/overlay_reader.h"
#include "lookup/answer_text.h"
#include "lookup/callsign_search.h"
#include "platform/platform.h"

namespace korva {

// Why a data directory could not be opened as a list.
enum class ListOpening {
  kOpened,
  kNoCatalogue,  // absent, unreadable, under 40 bytes or over kLargestCatalogue
  kNoOverlay,    // the overlay the catalogue names does not open
  kBadOverlay,   // its header does not carry the catalogue's issue, or
                 // counts other entries than the catalogue (another pack's)
  kNoFiles,      // the system would open no more files
  kMixedPair,    // within the open only: a pair half replaced, read again
};

struct OpenList {
  // The directory in DatabaseDir's form, as every file name starts.
  std::string Directory;
  std::int32_t IssueNumber = 0;
  std::string IssueText;
  std::string IssueLabel;
  // Every answer's first line, made once at the open, and the CR LF pairs
  // it holds.
  std::string AnswerTitle;
  std::size_t AnswerTitleLineEnds = 0;
  // The overlay read in place from View, or through File when the system
  // could not map it; the header fields and CharBase as the open read them.
  // Only read after the open.
  OpenedOverlay Overlay;
  MappedView View;
  // The record buffers as the header read left them: every lookup starts
  // from a copy of these, as the first lookup of a freshly loaded library
  // does, and leaves them as they are.
  ReadBuffers BuffersAtOpen;
  // The entries of the search's first probes, filled as lookups reach
  // them (the mapped overlay's only; up to 2 MiB for the largest lists).
  // The one part of a list that a lookup changes.
  mutable ProbeCache Probes;
};

// Opens `directory` (as KvSetPath takes it; empty for the directory of the
// host program's executable) into `list`, which must be a fresh one. On
// any failure nothing stays open or mapped in `list`.
ListOpening OpenListAt(const std::string& directory, OpenList& list);

// Ends the list's view or file; the list may then be opened anew.
void CloseList(OpenList& list);

// Looks `callsign` up as KvFindMgr (brief) or KvFindFull (full) would on
// the list's files: the whole answer into `Answer`, the result returned.
std::int32_t LookUpInList(const OpenList& list, const std::string& callsign,
                          bool full_mode, std::string& Answer);

// The same, with the room for the looked-up callsign given, so that a
// host's lookup allocates nothing once the two strings have grown.
std::int32_t LookUpInList(const OpenList& list, std::string_view callsign, bool full_mode,
                          std::string& QueryCall, std::string& Answer);

// The same into an answer room, which keeps the title line from one
// lookup to the next (ForgetTitle it when the list is opened anew).
std::int32_t LookUpInList(const OpenList& list, std::string_view callsign, bool full_mode,
                          std::string& QueryCall, AnswerText& Answer);

}  // namespace korva

#endif  // KORVA_LOOKUP_OPEN_LIST_H_
