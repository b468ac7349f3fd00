// SPDX-License-Identifier: MIT
// The packer's encoders, against bytes worked out by hand and as inverses
// of the decoders.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "format/field_packing.h"

namespace korva {
namespace {

std::vector<int> Bytes(const std::uint8_t* bytes, std::size_t n) {
  return std::vector<int>(bytes, bytes + n);
}

TEST(PackText, HandWorkedBlocks) {
  // "A" and "B" begin the block as 130 and 133: the code shifted left by
  // one, with the lowest bit of byte 2 carrying bit 0 of character 57 and
  // that of byte 1 left 0.
  std::string text(64, '\0');
  text[0] = 'A';
  text[1] = 'B';
  text[56] = 1;
  std::uint8_t packed[56];
  PackText(text, packed);
  std::vector<int> want(56, 0);
  want[0] = 130;
  want[1] = 133;
  EXPECT_EQ(Bytes(packed, 56), want);

  // The fullest block: 63 characters of 127 and a 64th of 63 fill every
  // bit but the unused lowest bit of byte 1.
  std::string full(63, '\x7f');
  full += '\x3f';
  PackText(full, packed);
  want.assign(56, 255);
  want[0] = 254;
  EXPECT_EQ(Bytes(packed, 56), want);
}

TEST(PackText, WhereEachExtraBitGoes) {
  // Bit `bit` of character `character` alone set lands in the lowest bit
  // of byte `byte` (1-based).
  struct Case {
    int character, bit, byte;
  } cases[] = {
      {57, 0, 2},  {57, 6, 8},  {58, 0, 9},  {58, 6, 15}, {59, 0, 16},
      {60, 6, 29}, {61, 0, 30}, {62, 6, 43}, {63, 0, 44}, {63, 6, 50},
      {64, 0, 51}, {64, 5, 56},
  };
  for (const Case& c : cases) {
    std::string text(64, '\0');
    text[c.character - 1] = static_cast<char>(1 << c.bit);
    std::uint8_t packed[56];
    PackText(text, packed);
    std::vector<int> want(56, 0);
    want[c.byte - 1] = 1;
    EXPECT_EQ(Bytes(packed, 56), want) << "character " << c.character << " bit " << c.bit;
  }
}

TEST(PackText, InverseOfUnpackText) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int k = 0; k < 63; ++k) text += static_cast<char>(random() % 128);
    text += static_cast<char>(random() % 64);
    std::uint8_t packed[56];
    PackText(text, packed);
    EXPECT_EQ(packed[0] & 1, 0);
    std::string back;
    UnpackText(packed, back);
    ASSERT_EQ(back, text) << "round " << round;

    // And the other way: every block whose unused bit is 0 comes back.
    std::uint8_t block[56];
    for (std::uint8_t& b : block) b = static_cast<std::uint8_t>(random());
    block[0] &= 254;
    UnpackText(block, back);
    PackText(back, packed);
    ASSERT_EQ(Bytes(packed, 56), Bytes(block, 56)) << "round " << round;
  }
}

TEST(PackSixBitValues, HandWorkedBytes) {
  // A short block whose values 1 to 3 are 1, 2, 3 and whose value 10 is
  // 57 = 1 + 4 * 2 + 16 * 3 packs into 65, 130, 195.
  std::uint8_t values[12] = {1, 2, 3, 0, 0, 0, 0, 0, 0, 57, 0, 0};
  std::uint8_t packed[9];
  PackSixBitValues(values, 9, packed);
  EXPECT_EQ(Bytes(packed, 9), (std::vector<int>{65, 130, 195, 0, 0, 0, 0, 0, 0}));

  // An index entry: values 13 to 16 go to the top bits of bytes 1-3, 4-6,
  // 7-9 and 10-12.
  std::uint8_t entry_values[16] = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 63, 57, 48, 0, 57};
  std::uint8_t entry[12];
  PackSixBitValues(entry_values, 12, entry);
  EXPECT_EQ(Bytes(entry, 12), (std::vector<int>{0x41, 0x82, 0xC3, 0, 0, 0xC0, 0, 0, 0,
                                                0x40, 0x80, 0xFF}));
}

TEST(PackSixBitValues, InverseOfUnpack) {
  std::mt19937 random(11);
  for (std::size_t n : {std::size_t{9}, std::size_t{12}}) {
    for (int round = 0; round < 2000; ++round) {
      std::uint8_t values[16], packed[12], back[16];
      for (std::size_t k = 0; k < n + n / 3; ++k) values[k] = random() % 64;
      PackSixBitValues(values, n, packed);
      UnpackSixBitValues(packed, n, back);
      ASSERT_EQ(Bytes(back, n + n / 3), Bytes(values, n + n / 3)) << "n " << n;
    }
  }
}

TEST(PackNumber, DigitsAndInverse) {
  // 4096 * 1 + 64 * 2 + 3 with CharBase 32: digits 1, 2, 3 as "!", '"', "#".
  EXPECT_EQ(PackNumber(4096 + 128 + 3, 32), "!\"#");
  EXPECT_EQ(PackNumber(0, 32), "   ");
  EXPECT_EQ(PackNumber(262143, 32), "___");
  EXPECT_EQ(PackNumber(262143, 60), std::string(3, static_cast<char>(123)));
  for (std::int32_t char_base : {1, 32, 48, 60}) {
    for (std::int32_t n = 0; n < 262144; ++n) {
      std::int32_t back = -1;
      UnpackNumber(PackNumber(n, char_base), char_base, back);
      ASSERT_EQ(back, n) << "CharBase " << char_base;
    }
  }
}

}  // namespace
}  // namespace korva
