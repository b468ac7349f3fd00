// SPDX-License-Identifier: MIT
#ifndef KORVA_LOOKUP_LOOKUP_DRIVER_H_
#define KORVA_LOOKUP_LOOKUP_DRIVER_H_

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

#include "data/library_state.h"
#include "data/overlay_reader.h"
#include "lookup/answer_text.h"
#include "lookup/callsign_search.h"

namespace korva {

// The lookup's error results; the C interface publishes the same numbers
// as KvErrNoDatabase, KvErrBadOverlay and KvErrNoCallsign.
const std::int32_t kErrNoDatabase = 301;
const std::int32_t kErrBadOverlay = 302;
const std::int32_t kErrNoCallsign = 303;

// The answer's first line: this, the issue number, ", " and the label.
extern const char kAnswerTitle[];

// A lookup from the callsign on, over an overlay that is open, belongs to
// the catalogue's issue and has its CharBase set: the trimmed, upper-cased
// callsign goes into QueryCall, the whole answer text (title line and
// lines, or the empty-callsign message) into Answer, and the result comes
// back. The exports' driver and the lists of the handle interface both
// answer through it.
std::int32_t AnswerCallsign(const OpenedOverlay& overlay, ReadBuffers& buffers,
                            const std::string& IssueText,
                            const std::string& IssueLabel,
                            const std::string& callsign, bool full_mode,
                            std::string& QueryCall, std::string& Answer);

// AnswerCallsign with the title line made beforehand: `Title` is the
// whole first line (kAnswerTitle, issue, ", ", label, CR LF) and
// TitleLineEnds the CR LF pairs it holds (a quoted label may hold more).
// A list of the handle interface makes both once, when it opens, and
// passes its cache of the search's first probes (null for none).
std::int32_t AnswerCallsignUnder(const OpenedOverlay& overlay, ReadBuffers& buffers,
                                 ProbeCache* probes,
                                 std::string_view Title, std::size_t TitleLineEnds,
                                 std::string_view callsign, bool full_mode,
                                 std::string& QueryCall, std::string& Answer);

// The same into a list's answer room, whose title line stays in place
// from one lookup to the next when `Title` is the same.
std::int32_t AnswerCallsignUnder(const OpenedOverlay& overlay, ReadBuffers& buffers,
                                 ProbeCache* probes,
                                 std::string_view Title, std::size_t TitleLineEnds,
                                 std::string_view callsign, bool full_mode,
                                 std::string& QueryCall, AnswerText& Answer);

// The first line of every answer for the issue: kAnswerTitle, IssueText,
// ", ", IssueLabel and CR LF, into `Title`; returns the CR LF pairs it holds.
std::size_t FormatAnswerTitle(const std::string& IssueText, const std::string& IssueLabel,
                              std::string& Title);

// The body of KvFindMgr: one lookup from callsign to answer text.
std::int32_t LookUpCallsign(LibraryState& state, const char* Callsign,
                            char* Answer);

// The body of KvFindFull.
std::int32_t LookUpCallsignFull(LibraryState& state, const char* Callsign,
                                char* Answer);

}  // namespace korva

#endif  // KORVA_LOOKUP_LOOKUP_DRIVER_H_
