// SPDX-License-Identifier: MIT
#include "data/record_parser.h"

#include <cstring>

#include "format/field_packing.h"
#include "format/overlay_layout.h"

namespace korva {
namespace {

const char kUnknownRecord[] = "Rec type unknown";

// The characters after the marker, as many of `count` as `Full` holds.
std::string_view CharactersAfter(std::string_view Full, std::int32_t MarkerPos,
                                 std::size_t count) {
  if (MarkerPos < 0 || static_cast<std::size_t>(MarkerPos) >= Full.size())
    return std::string_view();
  return Full.substr(static_cast<std::size_t>(MarkerPos), count);
}

// The block number in the three characters after the marker; characters
// that the entry does not have (marker at 14 to 16) count as code -1.
std::int64_t BlockNumberAfter(const OpenedOverlay& overlay,
                              std::string_view Full, std::int32_t MarkerPos) {
  std::int32_t n = 0;
  UnpackNumber(CharactersAfter(Full, MarkerPos, 3), overlay.CharBase, n);
  return n;
}

}  // namespace

// Text and short block positions carry no "+ 1", unlike header blocks and
// index entries: block n of either pool starts one byte before a multiple
// of its size. A position below 1 reads nothing, and the text comes from
// the bytes the buffer already holds.
std::string_view EntryTextView(const OpenedOverlay& overlay, ReadBuffers& buffers,
                               std::string_view Full,
                               std::string_view Marker, std::int32_t MarkerPos,
                               char (&scratch)[64]) {
  if (MarkerIs(Marker, kMarkerInline)) {
    // Copied, so that the view does not depend on Full staying as it is.
    const std::string_view after =
        CharactersAfter(Full, MarkerPos, sizeof scratch);
    if (!after.empty()) std::memcpy(scratch, after.data(), after.size());
    return std::string_view(scratch, after.size());
  }
  if (MarkerIs(Marker, kMarkerText)) {
    const std::int64_t n = BlockNumberAfter(overlay, Full, MarkerPos);
    ReadOverlayAt(overlay, kBlockSize * (n + overlay.TextBase - 1),
                  buffers.BlockBuf, sizeof buffers.BlockBuf);
    UnpackText(buffers.BlockBuf, scratch);
    return std::string_view(scratch + 1, sizeof scratch - 1);  // character 0 is not part of the text
  }
  if (MarkerIs(Marker, kMarkerShort) || MarkerIs(Marker, kMarkerNotVia) ||
      MarkerIs(Marker, kMarkerShortAlike)) {
    const std::int64_t n = BlockNumberAfter(overlay, Full, MarkerPos);
    ReadOverlayAt(overlay, kShortSize * (n + overlay.ShortBase - 1),
                  buffers.ShortBuf, sizeof buffers.ShortBuf);
    char characters[kShortCharacters];
    UnpackShortText(buffers.ShortBuf, overlay.CharBase, characters);
    std::memcpy(scratch, characters, sizeof characters);
    return std::string_view(scratch, sizeof characters);
  }
  return kUnknownRecord;
}

// Text may be one of the inputs: the view is made in a buffer of its own
// before Text is written.
void ReadEntryText(const OpenedOverlay& overlay, ReadBuffers& buffers,
                   std::string_view Full,
                   std::string_view Marker, std::int32_t MarkerPos,
                   std::string& Text) {
  char scratch[64];
  const std::string_view text = EntryTextView(overlay, buffers, Full, Marker, MarkerPos, scratch);
  Text.assign(text.data(), text.size());
}

}  // namespace korva
