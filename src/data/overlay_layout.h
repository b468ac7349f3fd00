// SPDX-License-Identifier: MIT
// The overlay's fixed sizes, for everything that reads or writes one.
//
// Header blocks and text blocks are 56 bytes (64 characters of the 7-bit
// packing), short blocks 9 bytes (12 characters of the 6-bit packing), and
// index entries 13 bytes, entry n at byte offset 13 * n. Index entries
// start at entry 19: the first 247 bytes of the overlay are the header
// area.
#ifndef KORVA_DATA_OVERLAY_LAYOUT_H_
#define KORVA_DATA_OVERLAY_LAYOUT_H_

#include <cstddef>
#include <cstdint>

namespace korva {

const std::int64_t kBlockSize = 56;
const std::int64_t kShortSize = 9;
const std::int64_t kEntrySize = 13;
const std::int64_t kFirstIndexEntry = 19;

// Characters per packing: a header or text block holds 64 (the first of a
// text block is not part of its text), a short block 12, an index entry 16
// in its first 12 bytes (the 13th is never read).
const std::size_t kBlockCharacters = 64;
const std::size_t kShortCharacters = 12;
const std::size_t kEntryCharacters = 16;

// The header holds fields 1 to 18, each ended by a NUL.
const int kHeaderFields = 18;

// The marker codes that end an entry's key, 60 to 64: "<" a short block,
// "=" the route inline, ">" a text block, "?" a short block, "@" a short
// block holding a route the station is NOT via.
const int kMarkerShort = 60;
const int kMarkerInline = 61;
const int kMarkerText = 62;
const int kMarkerNotVia = 64;
const int kFirstMarker = 60;
const int kLastMarker = 64;

}  // namespace korva

#endif  // KORVA_DATA_OVERLAY_LAYOUT_H_
