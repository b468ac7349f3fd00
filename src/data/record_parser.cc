#include "data/record_parser.h"

#include "data/field_packing.h"
#include "data/overlay_layout.h"

namespace korva {
namespace {

const char kUnknownRecord[] = "Rec type unknown";

// The characters after the marker, as many of `count` as `Full` holds.
std::string CharactersAfter(const std::string& Full, std::int32_t MarkerPos,
                            std::size_t count) {
  if (MarkerPos < 0 || static_cast<std::size_t>(MarkerPos) >= Full.size())
    return std::string();
  return Full.substr(static_cast<std::size_t>(MarkerPos), count);
}

// The block number in the three characters after the marker; characters
// that the entry does not have (marker at 14 to 16) count as code -1.
std::int64_t BlockNumberAfter(const OverlayReader& overlay,
                              const std::string& Full, std::int32_t MarkerPos) {
  std::int32_t n = 0;
  UnpackNumber(CharactersAfter(Full, MarkerPos, 3), overlay.CharBase, n);
  return n;
}

}  // namespace

// Text and short block positions carry no "+ 1", unlike header blocks and
// index entries: block n of either pool starts one byte before a multiple
// of its size. A position below 1 reads nothing, and the text comes from
// the bytes the buffer already holds.
void ReadEntryText(OverlayReader& overlay, const std::string& Full,
                   const std::string& Marker, std::int32_t MarkerPos,
                   std::string& Text) {
  // Text may be one of the inputs: each branch has taken all it needs from
  // them before Text is written.
  if (Marker == "=") {
    Text = CharactersAfter(Full, MarkerPos, std::string::npos);
  } else if (Marker == ">") {
    const std::int64_t n = BlockNumberAfter(overlay, Full, MarkerPos);
    ReadOverlayAt(overlay, kBlockSize * (n + overlay.TextBase - 1),
                  overlay.BlockBuf, sizeof overlay.BlockBuf);
    char block[64];
    UnpackText(overlay.BlockBuf, block);
    Text.assign(block + 1, sizeof block - 1);  // character 1 is not part of the text
  } else if (Marker == "<" || Marker == "@" || Marker == "?") {
    const std::int64_t n = BlockNumberAfter(overlay, Full, MarkerPos);
    ReadOverlayAt(overlay, kShortSize * (n + overlay.ShortBase - 1),
                  overlay.ShortBuf, sizeof overlay.ShortBuf);
    UnpackShortText(overlay.ShortBuf, overlay.CharBase, Text);
  } else {
    Text = kUnknownRecord;
  }
}

}  // namespace korva
