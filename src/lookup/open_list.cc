// SPDX-License-Identifier: MIT
#include "lookup/open_list.h"

#include <cstring>
#include <string>
#include <utility>

#include "data/catalogue.h"
#include "data/overlay_opening.h"
#include "data/pair_agreement.h"
#include "format/header_fields.h"
#include "location/path_setting.h"
#include "lookup/lookup_driver.h"
#include "platform/held_file_retry.h"

namespace korva {
namespace {

// How often the open starts over when the catalogue has changed while the
// overlay it named was being opened. The publisher switches a pair by one
// rename, so a second reading finds the new pair whole; the rest is for a
// publisher that switches several times in a row.
const int kOpenAttempts = 4;

// How often the open starts over when the overlay's header counts other
// entries than the catalogue: a pair of the same issue is replaced by two
// renames, one file after the other, and a list opened between them sees
// one new file and one old. The second rename follows within microseconds;
// each new attempt waits a pause of the held-file schedule first (10 to
// 200 microseconds, 1.5 ms in all), and a pair still mixed after them is
// refused as a bad overlay rather than answered from.
const int kMixedPairAttempts = 12;

// Whether an open that gave kNoFile failed for want of descriptors or
// handles, which no other file would mend.
ListOpening Unopened(ListOpening otherwise) {
  return Os().NoFilesLeft() ? ListOpening::kNoFiles : otherwise;
}

// The catalogue's bytes, read whole through a shared open: kNoCatalogue
// when the file does not open or its size is outside 40 bytes to
// kLargestCatalogue, kNoFiles when nothing more would open.
ListOpening ReadCatalogueBytes(const std::string& name, std::string& bytes) {
  bytes.clear();
  // A longer name would be cut to another file's name.
  if (name.size() > kMaxFileNameBytes) return ListOpening::kNoCatalogue;
  const FileHandle file = Os().OpenShared(name);
  if (file == kNoFile) return Unopened(ListOpening::kNoCatalogue);
  const std::int64_t size = Os().FileSize(file);
  const bool usable = size >= kCatalogueMinSize && size <= kLargestCatalogue;
  if (usable) {
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const std::size_t n = Os().ReadNext(file, &bytes[got], bytes.size() - got);
      if (n == 0) break;
      got += n;
    }
    // A file cut short while it was read gives what it held, as the
    // exports' reading would.
    bytes.resize(got);
  }
  Os().Close(file);
  return usable ? ListOpening::kOpened : ListOpening::kNoCatalogue;
}

// Opens the overlay of `values` and checks its header, as the exports'
// driver does on every lookup, into the list's fresh reader.
ListOpening OpenOverlay(const CatalogueValues& values, OpenList& list) {
  const std::string name = list.Directory + OverlayFileName(values.IssueNumber);
  const FileHandle file = Os().OpenShared(name);
  if (file == kNoFile) return Unopened(ListOpening::kNoOverlay);
  OpenedOverlay& overlay = list.Overlay;
  OverlaySource source;
  if (Os().MapForReading(file, list.View)) {
    source = ViewSource(list.View);
    Os().Close(file);
  } else {
    source = FileSource(file);
  }
  if (OpenOverlayOfPair(values, source, overlay, list.BuffersAtOpen) !=
      OverlayOpening::kOpened)
    return ListOpening::kBadOverlay;
  if (HeaderCountsOtherEntries(overlay.Header, values.EntryCount)) return ListOpening::kMixedPair;
  return ListOpening::kOpened;
}

// One attempt from the catalogue on; `catalogue` receives the bytes read.
ListOpening OpenPair(OpenList& list, std::string& catalogue) {
  const ListOpening read = ReadCatalogueBytes(list.Directory + kCatalogueName, catalogue);
  if (read != ListOpening::kOpened) return read;
  CatalogueValues values;
  ParseCatalogueText(catalogue, values);
  list.IssueNumber = values.IssueNumber;
  list.IssueText = IssueTextOf(values.IssueNumber);
  list.IssueLabel = values.IssueLabel;
  list.AnswerTitleLineEnds = FormatAnswerTitle(list.IssueText, list.IssueLabel, list.AnswerTitle);
  return OpenOverlay(values, list);
}

}  // namespace

ListOpening OpenListAt(const std::string& directory, OpenList& list) {
  std::string dir = DatabaseDirOf(directory);
  if (dir.empty()) dir = DirectoryPart(HostProgramPath());
  ListOpening opened = ListOpening::kNoCatalogue;
  try {
    int mixed = 0;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
      CloseList(list);
      list = OpenList();
      list.Directory = dir;
      std::string catalogue;
      opened = OpenPair(list, catalogue);
      if (opened == ListOpening::kMixedPair) {
        // Half replaced: the other half follows in a moment.
        if (mixed == kMixedPairAttempts - 1) {
          opened = ListOpening::kBadOverlay;
          break;
        }
        PauseForHolder(HolderPause(static_cast<std::size_t>(mixed++)));
        --attempt;
        continue;
      }
      if (opened == ListOpening::kOpened || opened == ListOpening::kNoCatalogue ||
          opened == ListOpening::kNoFiles)
        break;
      // The overlay did not do: if the catalogue is not what was read a
      // moment ago, the publisher has switched the pair; read the new one.
      std::string now;
      if (ReadCatalogueBytes(list.Directory + kCatalogueName, now) != ListOpening::kOpened ||
          now == catalogue)
        break;
    }
  } catch (...) {
    CloseList(list);
    throw;
  }
  if (opened != ListOpening::kOpened) CloseList(list);
  return opened;
}

void CloseList(OpenList& list) {
  CloseOverlay(list.Overlay);
  Os().UnmapView(list.View);
}

// Every lookup starts from the record buffers as the open left them, so
// that an entry pointing in front of the file reads what it would in a
// freshly loaded library, whatever the lookups before it read. The open
// leaves no marker and no found entry, as a fresh value has; only the
// bytes are taken.
std::int32_t LookUpInList(const OpenList& list, const std::string& callsign,
                          bool full_mode, std::string& Answer) {
  std::string QueryCall;
  return LookUpInList(list, std::string_view(callsign), full_mode, QueryCall, Answer);
}

namespace {

template <class Text>
std::int32_t LookUpInListInto(const OpenList& list, std::string_view callsign, bool full_mode,
                              std::string& QueryCall, Text& Answer) {
  ReadBuffers buffers;
  const ReadBuffers& at_open = list.BuffersAtOpen;
  std::memcpy(buffers.EntryBuf, at_open.EntryBuf, sizeof buffers.EntryBuf);
  std::memcpy(buffers.BlockBuf, at_open.BlockBuf, sizeof buffers.BlockBuf);
  std::memcpy(buffers.ShortBuf, at_open.ShortBuf, sizeof buffers.ShortBuf);
  // Only a mapped overlay is cached: a file read through the system is
  // read afresh by every probe.
  ProbeCache* probes = list.View.bytes ? &list.Probes : nullptr;
  return AnswerCallsignUnder(list.Overlay, buffers, probes, list.AnswerTitle,
                             list.AnswerTitleLineEnds, callsign, full_mode, QueryCall, Answer);
}

}  // namespace

std::int32_t LookUpInList(const OpenList& list, std::string_view callsign, bool full_mode,
                          std::string& QueryCall, std::string& Answer) {
  return LookUpInListInto(list, callsign, full_mode, QueryCall, Answer);
}

std::int32_t LookUpInList(const OpenList& list, std::string_view callsign, bool full_mode,
                          std::string& QueryCall, AnswerText& Answer) {
  return LookUpInListInto(list, callsign, full_mode, QueryCall, Answer);
}

}  // namespace korva
