// SPDX-License-Identifier: MIT
// The overlay's three packings, as pure functions of their bytes. Bytes,
// characters and values are counted from 0, as everywhere in the code.
//
// 7-bit packing: 56 bytes hold 64 characters of seven bits. Character k
// (0 to 55) is byte k shifted right by one; characters 56 to 63 are made of
// the lowest bits of bytes 1 to 55, least significant bit first (the lowest
// bit of byte 0 belongs to no character, and character 63 has no bit 6).
//
// 6-bit packing: every 3 bytes hold four 6-bit values: one in the low six
// bits of each byte, and a fourth made of the three top-bit pairs, the
// first byte of the triple giving the lowest two bits. Values 0 to N-1 come
// from the low bits of bytes 0 to N-1, values N to N+N/3-1 from the triples.
// A value becomes a character by adding CharBase (low 8 bits kept).
//
// Block numbers: three characters are base-64 digits, most significant
// first, each digit being the character's code minus CharBase.
//
// The encoders the packer uses are the exact inverses, kept beside the
// decoders so that the two are read together.
#ifndef KORVA_FORMAT_FIELD_PACKING_H_
#define KORVA_FORMAT_FIELD_PACKING_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace korva {

// Words of bytes in little-endian order, as the little-endian machines
// store them: there each is one load or store, elsewhere byte by byte.
// The word-at-a-time decoders use them.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

inline std::uint64_t LoadLittleWord(const std::uint8_t* bytes) {
  std::uint64_t word = 0;
  if (kLittleEndian) {
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }
  for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
  return word;
}

inline std::uint32_t LoadLittleHalfWord(const std::uint8_t* bytes) {
  std::uint32_t word = 0;
  if (kLittleEndian) {
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }
  for (int i = 3; i >= 0; --i) word = (word << 8) | bytes[i];
  return word;
}

inline void StoreLittleWord(std::uint64_t word, char* out) {
  if (kLittleEndian) {
    std::memcpy(out, &word, sizeof word);
    return;
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(static_cast<std::uint8_t>(word >> (8 * i)));
}

// --- Decoders -------------------------------------------------------------

// The 64 characters of a 56-byte 7-bit block.
void UnpackText(const std::uint8_t (&packed)[56], std::string& text);
void UnpackText(const std::uint8_t (&packed)[56], char (&text)[64]);

// The 12 characters of a 9-byte short block, with CharBase added.
void UnpackShortText(const std::uint8_t (&packed)[9], std::int32_t CharBase,
                     std::string& text);
void UnpackShortText(const std::uint8_t (&packed)[9], std::int32_t CharBase,
                     char (&text)[12]);

// The N + N/3 6-bit values of `n` packed bytes (n a multiple of 3).
// Inline: with n known (12 for an entry, 9 for a short block) the loops
// unroll.
inline void UnpackSixBitValues(const std::uint8_t* packed, std::size_t n,
                               std::uint8_t* values) {
  for (std::size_t k = 0; k < n; ++k) values[k] = packed[k] & 63;
  // Each triple's top-bit pairs form one more value, the triple's first
  // byte giving its lowest two bits.
  for (std::size_t g = 0; g < n / 3; ++g) {
    const std::uint8_t* t = packed + 3 * g;
    values[n + g] = static_cast<std::uint8_t>((t[0] >> 6) | ((t[1] >> 6) << 2) |
                                              ((t[2] >> 6) << 4));
  }
}

// Value k (0-based, below n + n/3) of the same packing, decoded on its
// own: the search compares an entry's characters one at a time and stops
// at the first that differs.
inline std::uint32_t SixBitValueAt(const std::uint8_t* packed, std::size_t n,
                                   std::size_t k) {
  if (k < n) return packed[k] & 63u;
  const std::uint8_t* t = packed + 3 * (k - n);
  return static_cast<std::uint32_t>((t[0] >> 6) | ((t[1] >> 6) << 2) |
                                    ((t[2] >> 6) << 4));
}

// The block number of up to three digit characters; a missing character
// counts as code -1. 32-bit arithmetic, digits neither tested nor clamped.
void UnpackNumber(std::string_view digits, std::int32_t CharBase,
                  std::int32_t& number);

// --- Encoders (the packer's) ----------------------------------------------

// Packs 64 characters of codes 0 to 127 (character 64 below 64) into 56
// bytes; the lowest bit of byte 0 is left 0.
void PackText(const std::string& text, std::uint8_t (&packed)[56]);

// Packs the 12 characters of a short block, each taken as its code minus
// CharBase, low six bits kept.
void PackShortText(const std::string& text, std::int32_t CharBase,
                   std::uint8_t (&packed)[9]);

// Packs N + N/3 values of 0 to 63 into `n` bytes.
void PackSixBitValues(const std::uint8_t* values, std::size_t n,
                      std::uint8_t* packed);

// The three digit characters of `number` (0 to 262143) for `CharBase`.
std::string PackNumber(std::int32_t number, std::int32_t CharBase);

}  // namespace korva

#endif  // KORVA_FORMAT_FIELD_PACKING_H_
