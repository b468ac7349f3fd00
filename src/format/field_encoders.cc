// SPDX-License-Identifier: MIT
// The packer's encoders: the exact inverses of the decoders in
// field_packing.cc. Every routine is a pure function of its arguments.
#include "format/field_packing.h"

namespace korva {

void PackText(const std::string& text, std::uint8_t (&packed)[56]) {
  // Characters 0 to 55 go into the top seven bits of bytes 0 to 55.
  for (std::size_t k = 0; k < 56; ++k) {
    unsigned code = k < text.size() ? static_cast<unsigned char>(text[k]) & 127u : 0u;
    packed[k] = static_cast<std::uint8_t>(code << 1);
  }
  // Characters 56 to 63 are spread over the lowest bits of bytes 1 to 55,
  // least significant bit first. The lowest bit of byte 0 stays 0, and
  // bit 6 of character 63 has no byte left: it is dropped, so callers keep
  // that character below 64.
  std::size_t next = 1;  // the byte taking the next bit
  for (std::size_t j = 0; j < 8; ++j) {
    std::size_t k = 56 + j;
    unsigned code = k < text.size() ? static_cast<unsigned char>(text[k]) & 127u : 0u;
    for (int bit = 0; bit < 7 && next < 56; ++bit, ++next)
      packed[next] = static_cast<std::uint8_t>(packed[next] | ((code >> bit) & 1u));
  }
}

void PackShortText(const std::string& text, std::int32_t CharBase,
                   std::uint8_t (&packed)[9]) {
  std::uint8_t values[12] = {};
  for (std::size_t k = 0; k < 12 && k < text.size(); ++k)
    values[k] = static_cast<std::uint8_t>(
        (static_cast<unsigned char>(text[k]) - CharBase) & 63);
  PackSixBitValues(values, 9, packed);
}

void PackSixBitValues(const std::uint8_t* values, std::size_t n,
                      std::uint8_t* packed) {
  for (std::size_t k = 0; k < n; ++k) packed[k] = values[k] & 63;
  // Value n + g (g from 0) is split into three pairs of bits, the lowest
  // pair going to the top of the triple's first byte.
  for (std::size_t g = 0; g < n / 3; ++g) {
    unsigned v = values[n + g] & 63u;
    std::uint8_t* t = packed + 3 * g;
    t[0] = static_cast<std::uint8_t>(t[0] | ((v & 3u) << 6));
    t[1] = static_cast<std::uint8_t>(t[1] | (((v >> 2) & 3u) << 6));
    t[2] = static_cast<std::uint8_t>(t[2] | (((v >> 4) & 3u) << 6));
  }
}

std::string PackNumber(std::int32_t number, std::int32_t CharBase) {
  // Three base-64 digits, most significant first; each digit character is
  // the digit plus CharBase, low 8 bits kept as the decoder takes them.
  std::uint32_t n = static_cast<std::uint32_t>(number);
  std::uint32_t base = static_cast<std::uint32_t>(CharBase);
  std::string digits;
  for (int shift = 12; shift >= 0; shift -= 6)
    digits += static_cast<char>(static_cast<std::uint8_t>(((n >> shift) & 63u) + base));
  return digits;
}

}  // namespace korva
