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

void UnpackText(const std::uint8_t (&packed)[56], char (&text)[64]) {
  for (std::size_t k = 0; k < 56; ++k) text[k] = static_cast<char>(packed[k] >> 1);
  // Characters 56 to 63 take seven lowest bits each, from bytes 1 to 55;
  // the 56th bit the eight of them would need does not exist, so bit 6 of
  // character 63 stays 0.
  std::size_t next = 1;  // the byte giving the next bit
  for (int j = 0; j < 8; ++j) {
    unsigned code = 0;
    for (int bit = 0; bit < 7 && next < 56; ++bit, ++next)
      code |= static_cast<unsigned>(packed[next] & 1) << bit;
    text[56 + j] = static_cast<char>(code);
  }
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
