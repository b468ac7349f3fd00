// SPDX-License-Identifier: MIT
#include "format/field_packing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva {
namespace {

const std::int32_t kMin = -2147483647 - 1;
const std::int32_t kMax = 2147483647;

std::vector<int> Codes(const std::string& text) {
  std::vector<int> codes;
  for (unsigned char c : text) codes.push_back(c);
  return codes;
}

TEST(UnpackText, WorkedExampleAndWholeBlocks) {
  // Byte 1 = 131 and byte 2 = 133 begin the block with "A" and "B"; the
  // lowest bit of byte 1 is unused, that of byte 2 is bit 0 of character 57.
  std::uint8_t block[56] = {131, 133};
  std::string text;
  UnpackText(block, text);
  std::vector<int> want(64, 0);
  want[0] = 65;
  want[1] = 66;
  want[56] = 1;
  EXPECT_EQ(Codes(text), want);

  std::uint8_t zeros[56] = {};
  UnpackText(zeros, text);
  EXPECT_EQ(Codes(text), std::vector<int>(64, 0));

  std::uint8_t ones[56];
  for (std::uint8_t& b : ones) b = 255;
  UnpackText(ones, text);
  want.assign(63, 127);
  want.push_back(63);  // character 64 has bits 0 to 5 only
  EXPECT_EQ(Codes(text), want);
}

TEST(UnpackText, WhereEachLowBitGoes) {
  // Lowest bit of byte `byte` (1-based) alone set: it becomes bit `bit` of
  // character `character`, or of no character for byte 1.
  struct Case {
    int byte, character, bit;
  } cases[] = {
      {1, 0, 0},   {2, 57, 0},  {8, 57, 6},  {9, 58, 0},  {15, 58, 6},
      {16, 59, 0}, {29, 60, 6}, {30, 61, 0}, {43, 62, 6}, {44, 63, 0},
      {50, 63, 6}, {51, 64, 0}, {56, 64, 5},
  };
  for (const Case& c : cases) {
    std::uint8_t block[56] = {};
    block[c.byte - 1] = 1;
    std::string text;
    UnpackText(block, text);
    std::vector<int> want(64, 0);
    if (c.character) want[c.character - 1] = 1 << c.bit;
    EXPECT_EQ(Codes(text), want) << "byte " << c.byte;
  }
}

TEST(UnpackSixBitValues, TopBitsOfEachTriple) {
  // Values 13 to 16 of an index entry come from the top bits of bytes 1-3,
  // 4-6, 7-9 and 10-12, the first byte of a triple giving the lowest bits.
  const std::uint8_t entry[12] = {0x41, 0x82, 0xC3, 0, 0, 0xC0,
                                  0, 0, 0, 0x40, 0x80, 0xFF};
  std::uint8_t values[16];
  UnpackSixBitValues(entry, 12, values);
  const std::uint8_t want[16] = {1, 2, 3, 0, 0, 0, 0, 0,
                                 0, 0, 0, 63, 57, 48, 0, 57};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(values[k], want[k]) << "value " << k + 1;
}

TEST(UnpackShortText, ValuesAndCharacterBase) {
  struct Case {
    std::uint8_t bytes[9];
    std::int32_t char_base;
    std::vector<int> codes;
  } cases[] = {
      // The worked example: 65, 130, 195 give 1, 2, 3 and 57 in place 10.
      {{65, 130, 195}, 32, {33, 34, 35, 32, 32, 32, 32, 32, 32, 89, 32, 32}},
      {{}, 32, std::vector<int>(12, 32)},
      {{255, 255, 255, 255, 255, 255, 255, 255, 255}, 32,
       std::vector<int>(12, 95)},
      // Codes past 255 keep their low 8 bits, whatever the base.
      {{63, 1}, 250, {57, 251, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250}},
      {{1}, kMax, {0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {{5}, kMin, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{0}, -1, std::vector<int>(12, 255)},
  };
  for (const Case& c : cases) {
    std::string text = "stale";
    UnpackShortText(c.bytes, c.char_base, text);
    EXPECT_EQ(Codes(text), c.codes) << "CharBase " << c.char_base;
  }
}

TEST(UnpackNumber, DigitsMissingCharactersAndWrap) {
  struct Case {
    std::string digits;
    std::int32_t char_base;
    std::int32_t number;
  } cases[] = {
      {"   ", 32, 0},
      {"  !", 32, 1},
      {" ! ", 32, 64},
      {"!  ", 32, 4096},
      {"___", 32, 4096 * 63 + 64 * 63 + 63},
      {"!!!X", 32, 4161},  // a fourth character is not read
      // A character below the base is a negative digit.
      {"\x1f  ", 32, -4096},
      // Missing characters count as code -1.
      {"", 32, (4096 + 64 + 1) * (-1 - 32)},
      {"  ", 32, -1 - 32},
      {"!", 32, 4096 - 64 * 33 - 33},
      // Codes are bytes 0 to 255, never negative chars.
      {"\xff\xff\xff", 0, 4096 * 255 + 64 * 255 + 255},
      // 32-bit arithmetic wraps.
      {"\xff\xff\xff", kMin, -2146422593},
      {"", kMax, kMin},
  };
  for (const Case& c : cases) {
    std::int32_t number = 12345;
    UnpackNumber(c.digits, c.char_base, number);
    EXPECT_EQ(number, c.number)
        << "digits of length " << c.digits.size() << ", CharBase " << c.char_base;
  }
}

}  // namespace
}  // namespace korva
