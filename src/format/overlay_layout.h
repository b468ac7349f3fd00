// SPDX-License-Identifier: MIT
// The overlay's fixed sizes, for everything that reads or writes one.
//
// Header blocks and text blocks are 56 bytes (64 characters of the 7-bit
// packing), short blocks 9 bytes (12 characters of the 6-bit packing), and
// index entries 13 bytes, entry n at byte offset 13 * n. Index entries
// start at entry 19: the first 247 bytes of the overlay are the header
// area.
//
// The code counts from 0 throughout: offsets, bytes of a block, characters
// of a packing, entries from entry 0 at offset 0. Two numbers keep a
// counting of their own and say so where they appear: header fields are
// numbered 1 to 18 as the header holds them, and a read's `position` and
// an entry's MarkerPos are the offset or index + 1 (0 meaning none).
#ifndef KORVA_FORMAT_OVERLAY_LAYOUT_H_
#define KORVA_FORMAT_OVERLAY_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/header_fields.h"

namespace korva {

const std::int64_t kBlockSize = 56;
const std::int64_t kShortSize = 9;
const std::int64_t kEntrySize = 13;
const std::int64_t kFirstIndexEntry = 19;

// Characters per packing: a header or text block holds 64 (the first of a
// text block is not part of its text), a short block 12, an index entry 16
// in bytes 0 to 11 (byte 12 is never read).
const std::size_t kBlockCharacters = 64;
const std::size_t kShortCharacters = 12;
const std::size_t kEntryCharacters = 16;

// The markers that end an entry's key, codes 60 to 64: every reader and
// writer names them by these constants, never by their characters.
const char kMarkerShort = '<';       // 60: the route is in a short block
const char kMarkerInline = '=';      // 61: the route follows in the entry
const char kMarkerText = '>';        // 62: the route is in a text block
const char kMarkerShortAlike = '?';  // 63: a short block, read as for kMarkerShort
const char kMarkerNotVia = '@';      // 64: a short block the station is NOT via
const int kFirstMarker = kMarkerShort;
const int kLastMarker = kMarkerNotVia;
static_assert(kFirstMarker == 60 && kLastMarker == 64, "marker codes");

// True when `marker` (an entry's marker, "" when it has none) is `code`.
inline bool MarkerIs(std::string_view marker, char code) {
  return marker.size() == 1 && marker[0] == code;
}

}  // namespace korva

#endif  // KORVA_FORMAT_OVERLAY_LAYOUT_H_
