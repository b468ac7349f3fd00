// SPDX-License-Identifier: MIT
// The decoders that take an entry's and a text block's bytes (and the
// search's callsign packing) a word at a
// time, against the same decoding made one character at a time here: on
// bytes worked out by hand and on random bytes for many character bases.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "format/field_packing.h"
#include "format/index_entry.h"
#include "format/overlay_layout.h"

namespace korva {
namespace {

// One character at a time: value k of the 6-bit packing plus CharBase,
// the marker the first code of 60 to 64 before it is cut to a byte.
std::int32_t CharacterByCharacter(const std::uint8_t (&bytes)[13], std::int32_t char_base,
                                  char (&full)[16]) {
  std::int32_t marker_pos = 0;
  for (std::size_t k = 0; k < 16; ++k) {
    const std::int64_t code = std::int64_t{SixBitValueAt(bytes, 12, k)} + char_base;
    full[k] = static_cast<char>(static_cast<std::uint8_t>(code & 0xFF));
    if (marker_pos == 0 && code >= 60 && code <= 64) marker_pos = static_cast<std::int32_t>(k) + 1;
  }
  return marker_pos;
}

TEST(WordDecodingTest, HandWorkedEntry) {
  // QA5HH=QA1AA BURO with CharBase 32: the marker "=" is character 6.
  const std::uint8_t example[13] = {0xb1, 0x21, 0x95, 0x68, 0x68, 0xdd, 0xb1,
                                    0x21, 0xd1, 0xe1, 0xe1, 0x80, 0x00};
  char full[16];
  EXPECT_EQ(DecodeEntryCharacters(example, 32, full), 6);
  EXPECT_EQ(std::string(full, 16), "QA5HH=QA1AA BURO");
  std::string marker = "x";
  DecodeEntryMarker(example, 32, marker);
  EXPECT_EQ(marker, "=");
}

TEST(WordDecodingTest, RandomEntriesAsCharacterByCharacter) {
  std::mt19937 random(2312);
  const std::int32_t bases[] = {0,   1,   7,   32,  33,  -3,  59,  60,  61,  64,  65,
                                100, 127, 128, 129, 200, 250, 255, 256, 300, -60, -2,
                                2147483647, -2147483647 - 1};
  for (const std::int32_t base : bases) {
    for (int round = 0; round < 4000; ++round) {
      std::uint8_t bytes[13];
      for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
      // Often a marker's value on one chosen character.
      if (round % 2 == 0) {
        const std::size_t k = random() % 12;
        bytes[k] = static_cast<std::uint8_t>((bytes[k] & 0xC0) | ((60 + random() % 5 - base) & 63));
      }
      char want[16], got[16];
      const std::int32_t want_pos = CharacterByCharacter(bytes, base, want);
      ASSERT_EQ(DecodeEntryCharacters(bytes, base, got), want_pos) << base;
      ASSERT_EQ(std::string(got, 16), std::string(want, 16)) << base;
      std::string marker = "old";
      DecodeEntryMarker(bytes, base, marker);
      ASSERT_EQ(marker, want_pos == 0 ? std::string() : std::string(1, want[want_pos - 1]));
    }
  }
}


// One character at a time: character k (0 to 55) is byte k shifted right
// by one; characters 56 to 63 take seven lowest bits each from bytes 1 to
// 55, least significant first.
void TextCharacterByCharacter(const std::uint8_t (&packed)[56], char (&text)[64]) {
  for (std::size_t k = 0; k < 56; ++k) text[k] = static_cast<char>(packed[k] >> 1);
  std::size_t next = 1;
  for (int j = 0; j < 8; ++j) {
    unsigned code = 0;
    for (int bit = 0; bit < 7 && next < 56; ++bit, ++next)
      code |= static_cast<unsigned>(packed[next] & 1) << bit;
    text[56 + j] = static_cast<char>(code);
  }
}

TEST(WordDecodingTest, TextBlocksAsCharacterByCharacter) {
  std::mt19937 random(64);
  for (int round = 0; round < 20000; ++round) {
    std::uint8_t packed[56];
    // Random bytes, and blocks of few bits set, where a misplaced bit shows.
    for (std::uint8_t& b : packed)
      b = static_cast<std::uint8_t>(round % 2 ? random() : (random() % 7 == 0 ? 1u << (random() % 8) : 0));
    char want[64], got[64];
    TextCharacterByCharacter(packed, want);
    UnpackText(packed, got);
    ASSERT_EQ(std::string(got, 64), std::string(want, 64)) << round;
  }
  // Every lowest bit on: characters 56 to 62 are 127, character 63 has
  // six bits (bytes 50 to 55).
  std::uint8_t ones[56];
  for (std::uint8_t& b : ones) b = 0x01;
  char text[64];
  UnpackText(ones, text);
  for (int j = 56; j < 63; ++j) EXPECT_EQ(text[j], 127) << j;
  EXPECT_EQ(text[63], 63);
  EXPECT_EQ(text[0], 0);
}


// The callsign's packing for the search one character at a time.
PackedCallsign PackedOneByOne(const std::string& call, std::int32_t char_base) {
  PackedCallsign packed;
  packed.call = reinterpret_cast<const unsigned char*>(call.data());
  packed.length = call.size();
  const std::size_t most = call.size() < 16 ? call.size() : 16;
  std::size_t k = 0;
  for (; k < most; ++k) {
    const std::uint32_t value =
        (static_cast<unsigned char>(call[k]) - static_cast<std::uint32_t>(char_base)) & 0xFFu;
    if (value > 63 || (std::int64_t{value} + char_base >= 60 && std::int64_t{value} + char_base <= 64))
      break;
    if (k < 8) {
      packed.low |= std::uint64_t{value} << (8 * k);
      packed.low_bits |= std::uint64_t{0x3F} << (8 * k);
    } else if (k < 12) {
      packed.high |= value << (8 * (k - 8));
      packed.high_bits |= 0x3Fu << (8 * (k - 8));
    } else {
      for (std::size_t j = 0; j < 3; ++j) {
        const std::size_t at = 3 * (k - 12) + j;
        const std::uint32_t pair = (value >> (2 * j)) & 3;
        if (at < 8) {
          packed.low |= std::uint64_t{pair} << (8 * at + 6);
          packed.low_bits |= std::uint64_t{0xC0} << (8 * at);
        } else {
          packed.high |= pair << (8 * (at - 8) + 6);
          packed.high_bits |= 0xC0u << (8 * (at - 8));
        }
      }
    }
  }
  packed.comparable = k;
  return packed;
}

TEST(WordDecodingTest, CallsignsPackedAsOneByOne) {
  std::mt19937 random(1225);
  const std::int32_t bases[] = {0, 1, 32, 33, -3, 59, 60, 64, 65, 100, 127, 128, 129,
                                200, 255, 256, 300, -60, 2147483647, -2147483647 - 1};
  for (const std::int32_t base : bases) {
    for (int round = 0; round < 4000; ++round) {
      std::string call;
      const std::size_t length = random() % 20;
      for (std::size_t i = 0; i < length; ++i) {
        const unsigned pick = random() % 8;
        // Mostly characters an entry holds, some markers and other bytes.
        call += static_cast<char>(pick < 5   ? base + random() % 64
                                  : pick < 6 ? 60 + random() % 5
                                             : random() % 256);
      }
      const PackedCallsign want = PackedOneByOne(call, base);
      PackedCallsign got;
      PackCallsignForSearch(call, base, got);
      ASSERT_EQ(got.comparable, want.comparable) << base << " " << call;
      ASSERT_EQ(got.low, want.low) << base << " " << call;
      ASSERT_EQ(got.high, want.high) << base << " " << call;
      ASSERT_EQ(got.low_bits, want.low_bits) << base << " " << call;
      ASSERT_EQ(got.high_bits, want.high_bits) << base << " " << call;
      ASSERT_EQ(got.length, call.size());
      ASSERT_EQ(got.call, reinterpret_cast<const unsigned char*>(call.data()));
    }
  }
}

}  // namespace
}  // namespace korva
