// SPDX-License-Identifier: MIT
#include "data/record_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/overlay_reader.h"
#include "tests/support/memory_platform.h"

namespace korva {
namespace {

using testing::MemoryFileSystem;
using testing::MemoryPlatform;

// Decodes sixteen-character entries against a 200-byte overlay held in memory, and checks both the
// text and the reads made for it. The marker in an entry chooses inline text, a 56-byte text
// block, a 9-byte short block or a fixed message. For a block, three base-64 digits after the
// marker, highest first, give a number n, and the read starts at block size * (n + base - 1),
// counted from 1. Each test gets a fresh overlay, but within a test the buffers carry their bytes
// from one call to the next.
const std::int32_t kMin = -2147483647 - 1;
const std::int32_t kMax = 2147483647;
const char kOverlay[] = "KV7.OVL";

// With CharBase 32 a digit d is the character 32 + d: " " is 0, "!" is 1.
const std::int32_t kBase = 32;

// Text block at position 56 (TextBase 1, block 1): byte 1 is dropped,
// bytes 2 and 3 are "H" and "I" shifted left by one, the rest zero.
std::string TextBlockHI() {
  // The shift puts each character in the upper seven bits and leaves the lowest bit zero. 56 bytes
  // are 448 bits, or 64 characters of seven bits; without the first, 63 are left, the length
  // HiText has.
  std::string block(56, '\0');
  block[0] = static_cast<char>('X' << 1);
  block[1] = static_cast<char>('H' << 1);
  block[2] = static_cast<char>('I' << 1);
  return block;
}

// Short block at position 9 (ShortBase 1, block 1): 65, 130, 195 hold the
// values 1, 2, 3 and, from their top bits, 57 in place 10.
const unsigned char kShortBlock[9] = {65, 130, 195, 0, 0, 0, 0, 0, 0};
// Another at position 144, all values 5.
const unsigned char kShortBlock144[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};

std::string HiText() { return "HI" + std::string(61, '\0'); }
// The low six bits of 65, 130 and 195 are 1, 2 and 3. Their top two bits are also 1, 2 and 3 and
// join with the first byte lowest: 1 + 2 * 4 + 3 * 16 = 57.
std::string WorkedShortText() {
  std::string t(12, kBase);
  t[0] = kBase + 1;
  t[1] = kBase + 2;
  t[2] = kBase + 3;
  t[9] = kBase + 57;
  return t;
}

// Values 5 in places 1 to 9; the top bits are 0, so places 10 to 12 are 0.
std::string ShortText144() {
  return std::string(9, kBase + 5) + std::string(3, kBase);
}

class RecordParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string bytes(200, '\x10');  // character 8, lowest bit 0
    // Positions count from 1 and string indexes from 0, so position 9 is index 8; 55 and 143 below
    // follow the same rule.
    std::memcpy(&bytes[8], kShortBlock, 9);
    bytes.replace(55, 56, TextBlockHI());
    std::memcpy(&bytes[143], kShortBlock144, 9);
    fs.files[kOverlay] = bytes;
    overlay_.File = Os().OpenOrCreate(kOverlay, false);
    overlay_.Size = static_cast<std::int64_t>(bytes.size());
    overlay_.CharBase = kBase;
  }
  void TearDown() override { Os().Close(overlay_.File); }

  MemoryFileSystem fs;
  MemoryPlatform platform{fs};
  OpenedOverlay overlay_;
  ReadBuffers buffers_;
};

// Sixteen characters: `key`, the marker, then `rest`, blank-filled.
std::string Entry(const std::string& key, char marker, const std::string& rest) {
  std::string full = key + marker + rest;
  // With CharBase 32 a blank is digit 0, so padding after the marker counts as zeros, while a
  // digit beyond character 16 counts as -33.
  full.resize(16, ' ');
  return full;
}

// In the case at 168 only 33 bytes remain up to position 200; the first is dropped, so 32
// characters of code 8 precede 31 zeros. With the marker at 15 two digits are missing: n = 64 *
// -33 - 33 = -2145, and ShortBase 2162 gives 9 * 16 = 144.
TEST_F(RecordParserTest, EveryMarkerAndNone) {
  struct Read {
    std::int64_t position;
    std::size_t count;
    bool operator==(const Read& o) const {
      return position == o.position && count == o.count;
    }
  };
  struct Case {
    const char* what;
    std::string full, marker;
    std::int32_t marker_pos, text_base, short_base;
    std::vector<Read> reads;
    std::string text;
  } cases[] = {
      {"inline at 6: characters 7 to 16, untrimmed",
       Entry("W1AW ", '=', "VIA K1 "), "=", 6, 1, 1, {}, "VIA K1    "},
      {"inline at 16: empty", std::string(15, 'A') + "=", "=", 16, 1, 1, {},
       ""},
      {"text block 1 with TextBase 1 at 56", Entry("K1A", '>', "  !"), ">", 4,
       1, 1, {{56, 56}}, HiText()},
      {"text block 1 with TextBase 3 at 168, partly past the end",
       Entry("K1A", '>', "  !"), ">", 4, 3, 1, {{168, 56}},
       std::string(32, '\x08') + std::string(31, '\0')},
      {"short block 1 with ShortBase 1 at 9", Entry("K1B", '<', "  !"), "<", 4,
       1, 1, {{9, 9}}, WorkedShortText()},
      {"? reads as <", Entry("K1B", '?', "  !"), "?", 4, 1, 1, {{9, 9}},
       WorkedShortText()},
      {"@ reads as <", Entry("K1B", '@', "  !"), "@", 4, 1, 1, {{9, 9}},
       WorkedShortText()},
      {"later characters are not digits", Entry("K1B", '<', "  !!!!"), "<", 4,
       1, 1, {{9, 9}}, WorkedShortText()},
      {"digit 1 of the middle place: block 64, past the end",
       Entry("", '<', " ! "), "<", 1, 1, 1, {{9 * 64, 9}},
       std::string(12, kBase)},
      // Marker at 14: the third digit is missing and counts as code -1,
      // so n = 0 + 0 + (-1 - 32) = -33; with ShortBase 50 that is 144.
      {"marker at 14", std::string(13, 'K') + "<  ", "<", 14, 1, 50,
       {{144, 9}}, ShortText144()},
      {"marker at 15", std::string(14, 'K') + "< ", "<", 15, 1, 64 * 33 + 50,
       {{144, 9}}, ShortText144()},
      // Far past the end: zero bytes.
      {"text block far past the end", Entry("K", '>', "___"), ">", 2, kMax, 1,
       {{56 * (std::int64_t{262143} + kMax - 1), 56}}, std::string(63, '\0')},
      {"short block far past the end", Entry("K", '<', "___"), "<", 2, 1, kMax,
       {{9 * (std::int64_t{262143} + kMax - 1), 9}}, std::string(12, kBase)},
      {"no marker", Entry("K1ABCDEFGHIJKLM", ' ', ""), "", 0, 1, 1, {},
       "Rec type unknown"},
  };
  for (const Case& c : cases) {
    fs.reads.clear();
    overlay_.TextBase = c.text_base;
    overlay_.ShortBase = c.short_base;
    // Shows that the old text is replaced even where the result is empty, as for "=" at 16.
    std::string text = "stale";
    ReadEntryText(overlay_, buffers_, c.full, c.marker, c.marker_pos, text);
    EXPECT_EQ(text, c.text) << c.what;
    std::vector<Read> reads;
    for (const auto& r : fs.reads) reads.push_back(Read{r.position, r.count});
    EXPECT_TRUE(reads == c.reads) << c.what;
    if (c.marker == ">") {
      EXPECT_EQ(text.size(), 63u) << c.what;
    } else if (c.marker != "=" && !c.marker.empty()) {
      EXPECT_EQ(text.size(), 12u) << c.what;
    }
  }
}

TEST_F(RecordParserTest, PositionsBelowOneUseTheBufferAsItIs) {
  // Digits 0, 0, 0 with bases 1: position 0 for either pool.
  std::string block = TextBlockHI();
  // Filled by hand, since a read below position 1 brings in nothing; the second pair of calls
  // decodes the same bytes again.
  std::memcpy(buffers_.BlockBuf, block.data(), 56);
  std::memcpy(buffers_.ShortBuf, kShortBlock, 9);
  overlay_.TextBase = 1;
  overlay_.ShortBase = 1;
  std::string text;
  ReadEntryText(overlay_, buffers_, Entry("K", '>', "   "), ">", 2, text);
  EXPECT_EQ(text, HiText());
  ReadEntryText(overlay_, buffers_, Entry("K", '<', "   "), "<", 2, text);
  EXPECT_EQ(text, WorkedShortText());

  // Marker at 16: no digit at all, n = 4161 * -33; far below the start.
  overlay_.ShortBase = kMin;
  ReadEntryText(overlay_, buffers_, std::string(15, 'K') + "@", "@", 16, text);
  EXPECT_EQ(text, WorkedShortText());
  overlay_.TextBase = kMin;
  ReadEntryText(overlay_, buffers_, std::string(15, 'K') + ">", ">", 16, text);
  EXPECT_EQ(text, HiText());

  ASSERT_EQ(fs.reads.size(), 4u);
  EXPECT_EQ(fs.reads[0].position, 0);
  EXPECT_EQ(fs.reads[1].position, 0);
  // -4161 * 33 is -137313; adding kMin leaves the 32-bit range, so the sum has to be made in 64
  // bits.
  EXPECT_EQ(fs.reads[2].position, 9 * (-4161 * 33 + std::int64_t{kMin} - 1));
  EXPECT_EQ(fs.reads[3].position, 56 * (-4161 * 33 + std::int64_t{kMin} - 1));
}

TEST_F(RecordParserTest, EntryWithoutMarkerLeavesTheBuffersAlone) {
  // Non-zero fills, so that even a write of zero bytes would show.
  std::memset(buffers_.BlockBuf, 0xAB, 56);
  std::memset(buffers_.ShortBuf, 0xCD, 9);
  std::string text;
  ReadEntryText(overlay_, buffers_, std::string(16, 'A'), "", 0, text);
  EXPECT_EQ(text, "Rec type unknown");
  EXPECT_TRUE(fs.reads.empty());
  for (std::uint8_t b : buffers_.BlockBuf) EXPECT_EQ(b, 0xAB);
  for (std::uint8_t b : buffers_.ShortBuf) EXPECT_EQ(b, 0xCD);
}

}  // namespace
}  // namespace korva
