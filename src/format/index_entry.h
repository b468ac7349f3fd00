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

// A callsign made ready once for comparing with many entries' packed
// bytes: its leading characters that an entry's key can hold (a code
// that is value + CharBase for a value of 0 to 63 and is no marker), as
// the entry's 6-bit packing would hold them in bytes 0 to 11, two words
// and the bits of those characters in each. A probe then XORs the words,
// takes the first character that differs (or the first the entry cannot
// hold) from the lowest bit set, and only that character is decided one
// by one, so the order is CompareWithEntryKey's exactly.
struct PackedCallsign {
  std::uint64_t low = 0;        // bytes 0 to 7
  std::uint32_t high = 0;       // bytes 8 to 11
  std::uint64_t low_bits = 0;   // the bits of the comparable characters
  std::uint32_t high_bits = 0;
  std::size_t comparable = 0;   // how many lead characters the words hold, at most 16
  const unsigned char* call = nullptr;  // the callsign itself, not owned
  std::size_t length = 0;
};

// Makes `packed` from `Call` (which must outlive it) for `CharBase`.
void PackCallsignForSearch(std::string_view Call, std::int32_t CharBase,
                           PackedCallsign& packed);

// Bytes 0 to 7 and 8 to 11 of a packing as little-endian words; the
// compilers make each one load.
inline std::uint64_t LowEntryWord(const std::uint8_t* bytes) {
  std::uint64_t w = 0;
  for (int i = 7; i >= 0; --i) w = (w << 8) | bytes[i];
  return w;
}
inline std::uint32_t HighEntryWord(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[8]) | (static_cast<std::uint32_t>(bytes[9]) << 8) |
         (static_cast<std::uint32_t>(bytes[10]) << 16) |
         (static_cast<std::uint32_t>(bytes[11]) << 24);
}

// The index of the first character where the entry's packed bytes and the
// packed callsign differ, or packed.comparable when they agree on all the
// comparable characters. Characters 0 to 11 are the low six bits of bytes
// 0 to 11; character 12 + g the top bits of bytes 3g to 3g + 2.
inline std::size_t FirstDifferingCharacter(const std::uint8_t* bytes,
                                           const PackedCallsign& packed) {
  const std::uint64_t d0 = (LowEntryWord(bytes) ^ packed.low) & packed.low_bits;
  const std::uint32_t d1 = (HighEntryWord(bytes) ^ packed.high) & packed.high_bits;
  const std::uint64_t l0 = d0 & 0x3F3F3F3F3F3F3F3FULL;
  if (l0 != 0) return static_cast<std::size_t>(__builtin_ctzll(l0)) >> 3;
  const std::uint32_t l1 = d1 & 0x3F3F3F3FU;
  if (l1 != 0) return 8 + (static_cast<std::size_t>(__builtin_ctz(l1)) >> 3);
  if (d0 != 0) return 12 + (static_cast<std::size_t>(__builtin_ctzll(d0)) >> 3) / 3;
  if (d1 != 0) return 12 + (8 + (static_cast<std::size_t>(__builtin_ctz(d1)) >> 3)) / 3;
  return packed.comparable;
}

// Key order of the callsign against the entry's key, as
// CompareWithEntryKey gives it, from the entry's packed bytes (12 at
// least, read in place): the words first, then the one character where
// they part.
inline int CompareWithPackedEntry(const std::uint8_t* bytes, std::int32_t CharBase,
                                  const PackedCallsign& packed) {
  const std::size_t k = FirstDifferingCharacter(bytes, packed);
  // Characters 0 to k - 1 are equal and none of them a marker.
  if (k == kEntryCharacters) return packed.length > kEntryCharacters ? 1 : 0;
  const std::int64_t code = std::int64_t{SixBitValueAt(bytes, 12, k)} + CharBase;
  if (IsMarkerCode(code)) return packed.length > k ? 1 : 0;
  if (packed.length == k) return -1;
  const unsigned key_byte = static_cast<std::uint8_t>(code & 0xFF);
  const unsigned call_byte = packed.call[k];
  return call_byte < key_byte ? -1 : 1;  // they differ: see FirstDifferingCharacter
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
