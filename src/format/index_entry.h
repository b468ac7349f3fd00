// SPDX-License-Identifier: MIT
// One index entry's 13 bytes: sixteen 6-bit characters in bytes 0 to 11
// (byte 12 is never read), the key, a marker code (60 to 64), then what
// the marker says. The decoder the readers use and the encoder the packer
// uses, side by side.
#ifndef KORVA_FORMAT_INDEX_ENTRY_H_
#define KORVA_FORMAT_INDEX_ENTRY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/field_packing.h"
#include "format/overlay_layout.h"

namespace korva {

// The code of the entry's character k (0 to 15) before it is cut to a
// byte: the marker test uses it, since with a large CharBase a value may
// wrap onto "<" without being a marker.
inline std::int64_t EntryCode(const std::uint8_t (&bytes)[13], std::int32_t CharBase,
                              std::size_t k) {
  return std::int64_t{SixBitValueAt(bytes, 12, k)} + CharBase;
}

inline bool IsMarkerCode(std::int64_t code) {
  return code >= kFirstMarker && code <= kLastMarker;
}

// The entry's sixteen characters `Full` (each value plus CharBase, cut to
// a byte), the key in front of the first marker, MarkerPos (the marker's
// character index + 1, 0 when there is none) and the marker itself ("" when none).
void DecodeIndexEntry(const std::uint8_t (&bytes)[13], std::int32_t CharBase,
                      std::string& Key, std::string& Full,
                      std::int32_t& MarkerPos, std::string& Marker);

// The entry's sixteen characters into `full`, as DecodeIndexEntry gives
// Full; returns MarkerPos (the marker's character index + 1, 0 for none).
std::int32_t DecodeEntryCharacters(const std::uint8_t (&bytes)[13],
                                   std::int32_t CharBase, char (&full)[16]);

// The key alone, as DecodeIndexEntry gives it: its characters go to
// `key`, and its length is returned.
std::size_t DecodeEntryKey(const std::uint8_t (&bytes)[13], std::int32_t CharBase,
                           char (&key)[16]);

// Key order (unsigned bytes, then the shorter is the smaller) of `Call`
// against the entry's key: below 0, 0 or above 0 as Call sorts before, with
// or after it. The characters are decoded one at a time up to the first
// that differs, and no text is built: the search's probe.
// Inline: the search makes one per probe.
inline int CompareWithEntryKey(const std::uint8_t (&bytes)[13], std::int32_t CharBase,
                               const std::string& Call) {
  const std::size_t length = Call.size();
  for (std::size_t k = 0; k < kEntryCharacters; ++k) {
    const std::int64_t code = EntryCode(bytes, CharBase, k);
    // The first marker ends the key, k characters long.
    if (IsMarkerCode(code)) return length > k ? 1 : 0;
    if (length == k) return -1;
    const unsigned key_byte = static_cast<std::uint8_t>(code & 0xFF);
    const unsigned call_byte = static_cast<unsigned char>(Call[k]);
    if (call_byte != key_byte) return call_byte < key_byte ? -1 : 1;
  }
  // No marker: the key is all sixteen characters.
  return length > kEntryCharacters ? 1 : 0;
}

// The entry's marker as DecodeIndexEntry gives it, without the rest.
void DecodeEntryMarker(const std::uint8_t (&bytes)[13], std::int32_t CharBase,
                       std::string& Marker);

// The 13 bytes of an entry whose characters are `characters` (at most 16;
// missing ones are value 0), each taken as its code minus CharBase, low six
// bits kept. Byte 12 is 0.
void EncodeIndexEntry(std::string_view characters, std::int32_t CharBase,
                      std::uint8_t (&bytes)[13]);

}  // namespace korva

#endif  // KORVA_FORMAT_INDEX_ENTRY_H_
