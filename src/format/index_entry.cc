// SPDX-License-Identifier: MIT
#include "format/index_entry.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "format/field_packing.h"
#include "format/overlay_layout.h"

namespace korva {

namespace {

const std::uint64_t kEveryByte = 0x0101010101010101ULL;
const std::uint64_t kTopBits = 0x8080808080808080ULL;

// Eight values of 0 to 63, one a byte, made characters: each value plus
// CharBase, cut to a byte. The low seven bits of CharBase are added
// without a carry between bytes (63 + 127 stays below 256), its top bit
// is flipped in.
std::uint64_t CharactersOfValues(std::uint64_t values, std::int32_t CharBase) {
  const std::uint64_t base = static_cast<std::uint8_t>(CharBase);
  return (values + (base & 0x7F) * kEveryByte) ^ ((base & 0x80) * kEveryByte);
}

// A bit 7 on each byte of `values` (values of 0 to 63) that lies in
// [low, high] (both in 0 to 63): v + 128 - low reaches bit 7 when v is at
// least low, v + 127 - high when v is above high, neither with a carry.
std::uint64_t ValuesBetween(std::uint64_t values, std::uint64_t low, std::uint64_t high) {
  return (values + (128 - low) * kEveryByte) & ~(values + (127 - high) * kEveryByte) &
         kTopBits;
}

// The two values the top-bit pairs of six bytes make (the bytes' pairs in
// the low bits of `tops`' bytes 0 to 5): byte 1's pair lands beside byte
// 0's, byte 2's beside those, and so for bytes 3 to 5 from bit 24 on.
std::uint64_t TopBitValues(std::uint64_t tops) {
  const std::uint64_t joined = tops | (tops >> 6) | (tops >> 12);
  return (joined & 0x3F) | (((joined >> 24) & 0x3F) << 8);
}

}  // namespace

// Word at a time: values 0 to 7 and 8 to 15 as two words of one value a
// byte, made characters together, and the marker found as the first value
// whose code lies in 60 to 64 (values 60 - CharBase to 64 - CharBase).
std::int32_t DecodeEntryCharacters(const std::uint8_t (&bytes)[13],
                                   std::int32_t CharBase, char (&full)[16]) {
  const std::uint64_t low_bytes = LoadLittleWord(bytes);
  const std::uint32_t high_bytes = LoadLittleHalfWord(bytes + 8);
  const std::uint64_t low_tops = (low_bytes >> 6) & 0x0303030303030303ULL;
  const std::uint64_t high_tops = (low_tops >> 48) | (std::uint64_t{(high_bytes >> 6) & 0x03030303U} << 16);
  const std::uint64_t first = low_bytes & 0x3F3F3F3F3F3F3F3FULL;
  const std::uint64_t second = (high_bytes & 0x3F3F3F3FU) | (TopBitValues(low_tops) << 32) |
                               (TopBitValues(high_tops) << 48);
  StoreLittleWord(CharactersOfValues(first, CharBase), full);
  StoreLittleWord(CharactersOfValues(second, CharBase), full + 8);
  const std::int64_t low = std::max<std::int64_t>(0, kFirstMarker - std::int64_t{CharBase});
  const std::int64_t high = std::min<std::int64_t>(63, kLastMarker - std::int64_t{CharBase});
  if (low > high) return 0;
  const std::uint64_t in_first = ValuesBetween(first, static_cast<std::uint64_t>(low),
                                               static_cast<std::uint64_t>(high));
  if (in_first != 0) return static_cast<std::int32_t>(__builtin_ctzll(in_first) >> 3) + 1;
  const std::uint64_t in_second = ValuesBetween(second, static_cast<std::uint64_t>(low),
                                                static_cast<std::uint64_t>(high));
  if (in_second != 0) return static_cast<std::int32_t>(__builtin_ctzll(in_second) >> 3) + 9;
  return 0;
}

void DecodeIndexEntry(const std::uint8_t (&bytes)[13], std::int32_t CharBase,
                      std::string& Key, std::string& Full,
                      std::int32_t& MarkerPos, std::string& Marker) {
  char full[kEntryCharacters];
  const std::int32_t marker_pos = DecodeEntryCharacters(bytes, CharBase, full);
  Full.assign(full, sizeof full);
  Key.assign(full, marker_pos == 0 ? sizeof full
                                   : static_cast<std::size_t>(marker_pos - 1));
  MarkerPos = marker_pos;
  if (marker_pos == 0)
    Marker.clear();
  else
    Marker.assign(1, full[marker_pos - 1]);
}

std::size_t DecodeEntryKey(const std::uint8_t (&bytes)[13], std::int32_t CharBase,
                           char (&key)[16]) {
  for (std::size_t k = 0; k < kEntryCharacters; ++k) {
    const std::int64_t code = EntryCode(bytes, CharBase, k);
    if (IsMarkerCode(code)) return k;
    key[k] = static_cast<char>(static_cast<std::uint8_t>(code & 0xFF));
  }
  return kEntryCharacters;
}

void DecodeEntryMarker(const std::uint8_t (&bytes)[13], std::int32_t CharBase,
                       std::string& Marker) {
  char full[kEntryCharacters];
  const std::int32_t marker_pos = DecodeEntryCharacters(bytes, CharBase, full);
  Marker.clear();
  if (marker_pos != 0) Marker.push_back(full[marker_pos - 1]);
}

namespace {

// Each byte of `bytes` minus `base`, modulo 256 a byte, without a borrow
// between bytes: the low seven bits are subtracted under a top bit set in
// every byte, and the top bits are made by XOR.
std::uint64_t BytesMinus(std::uint64_t bytes, std::uint8_t base) {
  const std::uint64_t subtrahend = base * kEveryByte;
  return ((bytes | kTopBits) - (subtrahend & ~kTopBits)) ^ ((bytes ^ ~subtrahend) & kTopBits);
}

// A bit 7 on each byte of `values` (the callsign's characters minus
// CharBase) that an entry cannot hold: above 63, or the value of a marker
// (`low` to `high`, empty when low > high).
std::uint64_t NotComparable(std::uint64_t values, std::int64_t low, std::int64_t high) {
  const std::uint64_t above = (values | (values << 1)) & kTopBits;  // bit 7 or bit 6 set
  if (low > high) return above;
  const std::uint64_t small = values & 0x3F3F3F3F3F3F3F3FULL;
  return above | (ValuesBetween(small, static_cast<std::uint64_t>(low),
                                static_cast<std::uint64_t>(high)) &
                  ~above);
}

// The low `count` bytes of a word set (count 0 to 8).
std::uint64_t FirstBytes(std::size_t count) {
  return count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
}

}  // namespace

// A character is comparable when some entry value v (0 to 63) gives its
// code as (v + CharBase) mod 256 and v + CharBase is no marker; the words
// hold the comparable characters up to the first that is not, or the end
// of the callsign, or character 16. Characters 0 to 11 are taken eight at
// a time (their values are the packing's low six bits of bytes 0 to 11);
// a character from 12 on spreads its value over the top bits of a triple.
void PackCallsignForSearch(std::string_view Call, std::int32_t CharBase,
                           PackedCallsign& packed) {
  packed.call = reinterpret_cast<const unsigned char*>(Call.data());
  packed.length = Call.size();
  const std::size_t most = Call.size() < kEntryCharacters ? Call.size() : kEntryCharacters;
  std::uint8_t padded[kEntryCharacters] = {};
  if (most > 0) std::memcpy(padded, Call.data(), most);
  const std::uint8_t base = static_cast<std::uint8_t>(CharBase);
  const std::uint64_t first = BytesMinus(LoadLittleWord(padded), base);
  const std::uint64_t second = BytesMinus(LoadLittleWord(padded + 8), base);
  const std::int64_t low_value = std::max<std::int64_t>(0, kFirstMarker - std::int64_t{CharBase});
  const std::int64_t high_value = std::min<std::int64_t>(63, kLastMarker - std::int64_t{CharBase});
  // The characters past the callsign's end stop it as an uncomparable one would.
  const std::uint64_t stop_first =
      NotComparable(first, low_value, high_value) | (kTopBits & ~FirstBytes(most));
  const std::uint64_t stop_second =
      NotComparable(second, low_value, high_value) |
      (kTopBits & ~FirstBytes(most > 8 ? most - 8 : 0));
  std::size_t k = kEntryCharacters;
  if (stop_first != 0)
    k = static_cast<std::size_t>(__builtin_ctzll(stop_first)) >> 3;
  else if (stop_second != 0)
    k = 8 + (static_cast<std::size_t>(__builtin_ctzll(stop_second)) >> 3);
  const std::uint64_t low_mask = FirstBytes(k < 8 ? k : 8);
  std::uint64_t low = first & low_mask;
  std::uint64_t low_bits = 0x3F3F3F3F3F3F3F3FULL & low_mask;
  const std::uint64_t high_mask = FirstBytes(k > 8 ? (k < 12 ? k : 12) - 8 : 0);
  std::uint32_t high = static_cast<std::uint32_t>(second & high_mask);
  std::uint32_t high_bits = static_cast<std::uint32_t>(0x3F3F3F3FULL & high_mask);
  for (std::size_t c = 12; c < k; ++c) {
    const std::uint32_t value = (padded[c] - base) & 0xFFu;
    // Two bits on each byte of triple c - 12, the lowest on its first.
    for (std::size_t j = 0; j < 3; ++j) {
      const std::size_t at = 3 * (c - 12) + j;
      const std::uint32_t pair = (value >> (2 * j)) & 3;
      if (at < 8) {
        low |= std::uint64_t{pair} << (8 * at + 6);
        low_bits |= std::uint64_t{0xC0} << (8 * at);
      } else {
        high |= pair << (8 * (at - 8) + 6);
        high_bits |= 0xC0u << (8 * (at - 8));
      }
    }
  }
  packed.comparable = k;
  packed.low = low;
  packed.high = high;
  packed.low_bits = low_bits;
  packed.high_bits = high_bits;
}

void EncodeIndexEntry(std::string_view characters, std::int32_t CharBase,
                      std::uint8_t (&bytes)[13]) {
  std::uint8_t values[kEntryCharacters] = {};
  for (std::size_t k = 0; k < kEntryCharacters && k < characters.size(); ++k)
    values[k] = static_cast<std::uint8_t>(
        (static_cast<unsigned char>(characters[k]) - CharBase) & 63);
  PackSixBitValues(values, 12, bytes);
  bytes[12] = 0;
}

}  // namespace korva
