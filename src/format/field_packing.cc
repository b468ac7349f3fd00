// SPDX-License-Identifier: MIT
#include "format/field_packing.h"

namespace korva {
namespace {

// The character whose code is the low 8 bits of value + CharBase. Unsigned
// arithmetic, so that any CharBase wraps instead of overflowing.
char CharacterOf(std::uint32_t value, std::int32_t CharBase) {
  return static_cast<char>(
      static_cast<std::uint8_t>(value + static_cast<std::uint32_t>(CharBase)));
}

}  // namespace

void UnpackText(const std::uint8_t (&packed)[56], std::string& text) {
  char characters[64];
  UnpackText(packed, characters);
  text.assign(characters, sizeof characters);
}

// A word at a time: characters 0 to 55 are each byte shifted right by
// one, eight together; the lowest bits of the bytes, gathered eight at a
// time into one 56-bit word (byte k's at bit k), give characters 56 to 63
// as seven bits each from bit 1 on. The bit above bit 55 is 0, so
// character 63 has no bit 6.
void UnpackText(const std::uint8_t (&packed)[56], char (&text)[64]) {
  std::uint64_t low_bits = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    const std::uint64_t word = LoadLittleWord(packed + 8 * i);
    StoreLittleWord((word >> 1) & 0x7F7F7F7F7F7F7F7FULL, text + 8 * i);
    // Byte m's lowest bit lands on bit 56 + m of the product, alone there.
    low_bits |= (((word & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56) << (8 * i);
  }
  std::uint64_t tail = 0;
  for (int j = 0; j < 8; ++j) tail |= ((low_bits >> (1 + 7 * j)) & 0x7F) << (8 * j);
  StoreLittleWord(tail, text + 56);
}

void UnpackShortText(const std::uint8_t (&packed)[9], std::int32_t CharBase,
                     std::string& text) {
  char characters[12];
  UnpackShortText(packed, CharBase, characters);
  text.assign(characters, sizeof characters);
}

void UnpackShortText(const std::uint8_t (&packed)[9], std::int32_t CharBase,
                     char (&text)[12]) {
  std::uint8_t values[12];
  UnpackSixBitValues(packed, 9, values);
  for (std::size_t k = 0; k < 12; ++k) text[k] = CharacterOf(values[k], CharBase);
}

void UnpackNumber(std::string_view digits, std::int32_t CharBase,
                  std::int32_t& number) {
  // Digits are code - CharBase, a missing character having code -1; the
  // sum is taken modulo 2^32 as 32-bit arithmetic would wrap, without the
  // undefined behaviour of signed overflow.
  std::uint32_t sum = 0;
  const std::uint32_t weights[3] = {4096, 64, 1};
  for (std::size_t k = 0; k < 3; ++k) {
    std::int64_t code =
        k < digits.size() ? static_cast<unsigned char>(digits[k]) : -1;
    std::int64_t digit = code - CharBase;
    sum += static_cast<std::uint32_t>(digit) * weights[k];
  }
  number = sum <= 0x7FFFFFFFu
               ? static_cast<std::int32_t>(sum)
               : -static_cast<std::int32_t>(~sum) - 1;
}

}  // namespace korva
