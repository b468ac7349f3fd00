// SPDX-License-Identifier: MIT
#include "format/index_entry.h"

#include <cstddef>

#include "format/field_packing.h"
#include "format/overlay_layout.h"

namespace korva {

std::int32_t DecodeEntryCharacters(const std::uint8_t (&bytes)[13],
                                   std::int32_t CharBase, char (&full)[16]) {
  std::uint8_t values[kEntryCharacters];
  UnpackSixBitValues(bytes, 12, values);
  std::int32_t marker_pos = 0;
  for (std::size_t k = 0; k < kEntryCharacters; ++k) {
    // The marker test uses the code before it is cut to a byte: with a
    // large CharBase a value may wrap onto "<" without being a marker.
    const std::int64_t code = std::int64_t{values[k]} + CharBase;
    full[k] = static_cast<char>(static_cast<std::uint8_t>(code & 0xFF));
    if (marker_pos == 0 && IsMarkerCode(code))
      marker_pos = static_cast<std::int32_t>(k) + 1;
  }
  return marker_pos;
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
  for (std::size_t k = 0; k < kEntryCharacters; ++k) {
    const std::int64_t code = EntryCode(bytes, CharBase, k);
    if (IsMarkerCode(code)) {
      Marker.clear();
      Marker.push_back(static_cast<char>(code));
      return;
    }
  }
  Marker.clear();
}

// A character is comparable when some entry value v (0 to 63) gives its
// code as (v + CharBase) mod 256 and v + CharBase is no marker; the words
// hold the comparable characters up to the first that is not, or the end
// of the callsign, or character 16.
void PackCallsignForSearch(std::string_view Call, std::int32_t CharBase,
                           PackedCallsign& packed) {
  packed.call = reinterpret_cast<const unsigned char*>(Call.data());
  packed.length = Call.size();
  std::uint64_t low = 0, low_bits = 0;
  std::uint32_t high = 0, high_bits = 0;
  const std::size_t most = Call.size() < kEntryCharacters ? Call.size() : kEntryCharacters;
  const std::uint32_t base = static_cast<std::uint32_t>(CharBase);
  std::size_t k = 0;
  for (; k < most; ++k) {
    const std::uint32_t value = (static_cast<unsigned char>(Call[k]) - base) & 0xFFu;  // mod 256
    if (value > 63 || IsMarkerCode(std::int64_t{value} + CharBase)) break;
    if (k < 8) {
      low |= std::uint64_t{value} << (8 * k);
      low_bits |= std::uint64_t{0x3F} << (8 * k);
    } else if (k < 12) {
      high |= value << (8 * (k - 8));
      high_bits |= 0x3Fu << (8 * (k - 8));
    } else {
      // Two bits on each byte of triple k - 12, the lowest on its first.
      for (std::size_t j = 0; j < 3; ++j) {
        const std::size_t at = 3 * (k - 12) + j;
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
