// SPDX-License-Identifier: MIT
#include "examine/entry_showing.h"

#include "data/record_parser.h"
#include "format/field_packing.h"
#include "format/header_fields.h"
#include "format/overlay_layout.h"

namespace korva {
namespace inspect {

// Opens an overlay for display even where a lookup would refuse it, and decodes single entries
// from it. DescribeEntry relies on the character base and buffers the opening leaves behind, so
// the overlay must be opened first.
Showing OpenOverlayToShow(const CatalogueValues& values, const OverlaySource& source,
                          OpenedOverlay& overlay, ReadBuffers& buffers) {
  const bool readable = values.HeaderLast >= 0 && values.HeaderLast <= 1000;
  CatalogueValues opened = values;
  // The change is made in a copy, so the caller's catalogue values stay as they were read.
  if (!readable) opened.HeaderLast = -1;  // no header block is read
  const OverlayOpening opening = OpenOverlayOfPair(opened, source, overlay, buffers);
  if (!readable) return Showing::kNoHeader;
  if (opening == OverlayOpening::kOtherIssue) {
    overlay.CharBase = CharBaseOf(overlay.Header[kHeaderCharBaseField]);
    return Showing::kOtherIssue;
  }
  return Showing::kShown;
}

void DescribeEntry(const OpenedOverlay& overlay, ReadBuffers& buffers, std::int32_t n,
                   EntryDescription& entry) {
  std::int32_t marker_pos = 0, block = 0;
  std::string full;
  ReadIndexEntry(overlay, buffers, n, entry.key, full, marker_pos, buffers.LastMarker);
  entry.marker = buffers.LastMarker;
  ReadEntryText(overlay, buffers, full, entry.marker, marker_pos, entry.text);
  // The caller may reuse one record for many entries; without this an entry without a marker would
  // keep the payload before it.
  entry.payload.clear();
  if (MarkerIs(entry.marker, kMarkerInline)) {
    entry.payload = full.substr(static_cast<std::size_t>(marker_pos));
  } else if (!entry.marker.empty()) {
    // Three digits after the marker hold the block number, shown in decimal.
    UnpackNumber(full.substr(static_cast<std::size_t>(marker_pos), 3), overlay.CharBase, block);
    entry.payload = std::to_string(block);
  }
}

}  // namespace inspect
}  // namespace korva
