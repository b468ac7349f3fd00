// SPDX-License-Identifier: MIT
#include "examine/pair_reading.h"

#include <algorithm>

#include "format/overlay_layout.h"

namespace korva {
namespace inspect {

// Opens a catalogue and then the overlay its issue number names, stopping at the first check that
// fails. Reads go through a mapping, or through the file handle when mapping fails.
PairReading OpenPairToRead(const std::string& dir, ReadablePair& pair) {
  ReadCatalogueBounded(dir + kCatalogueName, pair.catalogue);
  if (pair.catalogue.status != CatalogueRead::kRead) return PairReading::kNoCatalogue;
  const CatalogueValues& values = pair.catalogue.values;
  const FileHandle file = Os().OpenExistingExclusive(dir + OverlayFileName(values.IssueNumber));
  if (file == kNoFile) return PairReading::kNoOverlay;
  OverlaySource source;
  if (Os().MapForReading(file, pair.view)) {
    source = ViewSource(pair.view);
    // The view alone serves the reads from here, so the handle is not kept.
    Os().Close(file);
  } else {
    source = FileSource(file);
  }
  // Both ends are accepted: 0 and 1000 pass, -1 and 1001 do not.
  if (values.HeaderLast < 0 || values.HeaderLast > 1000) {
    Os().Close(source.File);
    Os().UnmapView(pair.view);
    return PairReading::kNoHeader;
  }
  if (OpenOverlayOfPair(values, source, pair.overlay, pair.buffers) != OverlayOpening::kOpened) {
    ClosePair(pair);
    return PairReading::kOtherIssue;
  }
  // Division drops a partial last entry, and the inner max stops a short file from counting below
  // zero. A catalogue count of 500 with room for 300 gives 300.
  pair.entries = std::min<std::int64_t>(
      values.EntryCount, std::max<std::int64_t>(0, source.Size / kEntrySize - kFirstIndexEntry));
  if (pair.entries > kMostIndexEntries) {
    ClosePair(pair);
    return PairReading::kTooManyEntries;
  }
  return PairReading::kOpened;
}

void ClosePair(ReadablePair& pair) {
  // The overlay goes first, since its source may still point into the view.
  CloseOverlay(pair.overlay);
  Os().UnmapView(pair.view);
}

}  // namespace inspect
}  // namespace korva
