// The overlay's fixed sizes, for everything that reads or writes one.
//
// Header blocks and text blocks are 56 bytes (64 characters of the 7-bit
// packing), short blocks 9 bytes (12 characters of the 6-bit packing), and
// index entries 13 bytes, entry n at byte offset 13 * n. Index entries
// start at entry 19: the first 247 bytes of the overlay are the header
// area.
#ifndef KORVA_DATA_OVERLAY_LAYOUT_H_
#define KORVA_DATA_OVERLAY_LAYOUT_H_

#include <cstdint>

namespace korva {

const std::int64_t kBlockSize = 56;
const std::int64_t kShortSize = 9;
const std::int64_t kEntrySize = 13;
const std::int64_t kFirstIndexEntry = 19;

}  // namespace korva

#endif  // KORVA_DATA_OVERLAY_LAYOUT_H_
