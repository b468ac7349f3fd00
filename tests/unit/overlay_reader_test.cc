// SPDX-License-Identifier: MIT
#include "data/overlay_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "data/overlay_reader.h"
#include "format/field_packing.h"
#include "format/index_entry.h"
#include "tests/support/hand_packed_overlay.h"
#include "tests/support/memory_platform.h"

namespace korva {
namespace {

using testing::MemoryFileSystem;
using testing::MemoryPlatform;

const std::int32_t kMin = -2147483647 - 1;
const std::int32_t kMax = 2147483647;
const char kOverlay[] = "KV123.OVL";

// 56 bytes holding the 64 seven-bit characters of `text`, padded with "."
// (the 64th must be below 64), as the tests' own writer packs them.
std::string PackedBlock(std::string text) {
  text.resize(64, '.');
  return testing::SevenBitBlock(text);
}

// 64 characters that fit a block: the 64th has no bit 6, so it is a digit.
std::string Filled(char c) { return std::string(63, c) + "1"; }

// The header routine as written out without any bound: every block from 0
// to HeaderLast, then the split. Used as the reference on headers that lie
// within the file, where the bounded routine must agree with it exactly.
void ReferenceReadHeader(OpenedOverlay& overlay, ReadBuffers& buffers,
                         std::int32_t HeaderLast) {
  std::string header;
  for (std::int64_t i = 0; i != std::int64_t{HeaderLast} + 1; ++i) {
    Os().ReadAt(overlay.File, 56 * (i + overlay.HeaderBase) + 1,
                buffers.BlockBuf, 56);
    std::string text;
    UnpackText(buffers.BlockBuf, text);
    header += text;
  }
  for (int j = 1; j <= 18; ++j) {
    std::size_t nul = header.find('\0');
    if (nul == std::string::npos) break;
    overlay.Header[j] = header.substr(0, nul);
    header.erase(0, nul + 1);
  }
}

class OverlayTest : public ::testing::Test {
 protected:
  void TearDown() override { Os().Close(overlay_.File); }

  // Puts `bytes` in the overlay and opens it as the driver would.
  void OpenOverlay(const std::string& bytes) {
    Os().Close(overlay_.File);
    fs.files[kOverlay] = bytes;
    overlay_.File = Os().OpenOrCreate(kOverlay, false);
    overlay_.Size = static_cast<std::int64_t>(bytes.size());
    fs.reads.clear();
  }
  void FillOldFields() {
    for (int j = 1; j <= 18; ++j)
      overlay_.Header[j] = "old" + std::to_string(j);
  }
  std::vector<std::string> Fields() const {
    return std::vector<std::string>(overlay_.Header + 1,
                                    overlay_.Header + 19);
  }
  std::vector<std::int64_t> ReadPositions() const {
    std::vector<std::int64_t> positions;
    for (const auto& r : fs.reads) positions.push_back(r.position);
    return positions;
  }
  std::string BlockBuf() const {
    return std::string(reinterpret_cast<const char*>(buffers_.BlockBuf), 56);
  }

  MemoryFileSystem fs;
  MemoryPlatform platform{fs};
  OpenedOverlay overlay_;
  ReadBuffers buffers_;
  HeaderReading kept_;
};

// Eighteen fields "f1" to "f18" and text after them.
std::string EighteenFields() {
  std::string text;
  for (int j = 1; j <= 18; ++j) text += "f" + std::to_string(j) + '\0';
  return text;
}

TEST_F(OverlayTest, HeaderFieldsWithinTheFile) {
  const std::string nul(1, '\0');
  struct Case {
    const char* what;
    std::vector<std::string> blocks;  // texts of blocks from HeaderBase on
    std::int32_t header_base, header_last;
    std::vector<std::string> fields;  // 1 to 18; "old" + j where untouched
    int reads;
  } cases[] = {
      {"one block, eighteen fields and more text",
       {EighteenFields().substr(0, 64)}, 0, 0,
       {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11",
        "f12", "f13", "f14", "f15", "f16", "f17", "f18"},
       1},
      {"field 2 straddles two blocks, header base 2",
       {"A" + nul + std::string(61, 'x') + "9", "yz" + nul + "C" + nul + nul},
       2, 1,
       {"A", std::string(61, 'x') + "9yz", "C", "", "old5", "old6", "old7",
        "old8", "old9", "old10", "old11", "old12", "old13", "old14", "old15",
        "old16", "old17", "old18"},
       2},
      {"no NUL at all writes no field", {Filled('n')}, 0, 0,
       {"old1", "old2", "old3", "old4", "old5", "old6", "old7", "old8",
        "old9", "old10", "old11", "old12", "old13", "old14", "old15", "old16",
        "old17", "old18"},
       1},
      {"HeaderLast -1 reads nothing", {EighteenFields()}, 0, -1,
       {"old1", "old2", "old3", "old4", "old5", "old6", "old7", "old8",
        "old9", "old10", "old11", "old12", "old13", "old14", "old15", "old16",
        "old17", "old18"},
       0},
      {"three fields keep the later ones",
       {"1" + nul + "123" + nul + "3" + nul + std::string(58, 'z')}, 0, 0,
       {"1", "123", "3", "old4", "old5", "old6", "old7", "old8", "old9",
        "old10", "old11", "old12", "old13", "old14", "old15", "old16", "old17",
        "old18"},
       1},
  };
  for (const Case& c : cases) {
    std::string bytes(56 * c.header_base, '\x7f');
    for (const std::string& b : c.blocks) bytes += PackedBlock(b);
    OpenOverlay(bytes);
    FillOldFields();
    overlay_.HeaderBase = c.header_base;
    ReadOverlayHeader(overlay_, buffers_, c.header_last, kept_);
    EXPECT_EQ(Fields(), c.fields) << c.what;
    EXPECT_EQ(fs.reads.size(), static_cast<std::size_t>(c.reads)) << c.what;
  }
}

TEST_F(OverlayTest, SecondHeaderWithThreeFieldsKeepsTheFirstsRest) {
  OpenOverlay(PackedBlock(EighteenFields().substr(0, 64)));
  ReadOverlayHeader(overlay_, buffers_, 0, kept_);
  OpenOverlay(PackedBlock(std::string("a\0b\0c\0", 6) + std::string(58, 'z')));
  ReadOverlayHeader(overlay_, buffers_, 0, kept_);
  std::vector<std::string> want = {"a", "b", "c"};
  for (int j = 4; j <= 18; ++j) want.push_back("f" + std::to_string(j));
  EXPECT_EQ(Fields(), want);
}

TEST_F(OverlayTest, EmptyOverlayGivesEighteenEmptyFields) {
  OpenOverlay("");
  FillOldFields();
  ReadOverlayHeader(overlay_, buffers_, 3, kept_);
  EXPECT_EQ(Fields(), std::vector<std::string>(18, ""));
  EXPECT_EQ(BlockBuf(), std::string(56, '\0'));
}

// Every small header within a small file: the bounded routine leaves the
// fields and BlockBuf exactly as reading every block does.
TEST_F(OverlayTest, AgreesWithReadingEveryBlock) {
  const std::string nul(1, '\0');
  const std::vector<std::string> files = {
      "",
      PackedBlock(EighteenFields()) + PackedBlock("tail" + nul) +
          PackedBlock("more"),
      PackedBlock(Filled('a')) + PackedBlock("b" + nul + "c") +
          PackedBlock(Filled('d')),
      PackedBlock(std::string(20, '\0')) + PackedBlock("x") + "partial",
      PackedBlock("1" + nul + "2" + nul + "3" + nul) +
          PackedBlock(Filled('q')),
  };
  for (std::size_t f = 0; f < files.size(); ++f)
    for (std::int32_t base = -3; base <= 5; ++base)
      for (std::int32_t last = -1; last <= 7; ++last)
        for (int prior = 0; prior < 2; ++prior) {
          // The blocks before the start re-append BlockBuf's earlier bytes:
          // try a buffer with NULs (zero) and one without.
          std::uint8_t start[56];
          std::memset(start, prior ? 0xFF : 0, sizeof start);

          OpenOverlay(files[f]);
          std::memcpy(buffers_.BlockBuf, start, 56);
          FillOldFields();
          overlay_.HeaderBase = base;
          ReferenceReadHeader(overlay_, buffers_, last);
          std::vector<std::string> want_fields = Fields();
          std::string want_block = BlockBuf();

          std::memcpy(buffers_.BlockBuf, start, 56);
          FillOldFields();
          ReadOverlayHeader(overlay_, buffers_, last, kept_);
          EXPECT_EQ(Fields(), want_fields)
              << "file " << f << " base " << base << " last " << last
              << " prior " << prior;
          EXPECT_EQ(BlockBuf(), want_block)
              << "file " << f << " base " << base << " last " << last
              << " prior " << prior;
        }
}

TEST_F(OverlayTest, HostileCatalogueValuesEndPromptly) {
  const std::string two_blocks =
      PackedBlock(Filled('A')) + PackedBlock(Filled('B'));
  const std::string with_fields = PackedBlock(EighteenFields());
  const std::int64_t far_block = 56 * std::int64_t{kMax} + 1;
  std::vector<std::int64_t> first_18_before_start;
  for (std::int64_t i = 0; i < 18; ++i)
    first_18_before_start.push_back(56 * (i + kMin) + 1);
  struct Case {
    const char* what;
    std::string file;
    std::int32_t header_base, header_last;
    bool prior_without_nul;  // BlockBuf holds 0xFF bytes beforehand
    std::vector<std::int64_t> positions;
    std::string field1, field18;
  } cases[] = {
      // Blocks 0 and 1 in the file, block 2 wholly past its end: 64 NULs,
      // as every later block would be.
      {"HeaderLast 2147483647", two_blocks, 0, kMax, false, {1, 57, 113},
       Filled('A') + Filled('B'), ""},
      // 18 NULs in block 0: straight on to the last block.
      {"HeaderLast 2147483647, fields in block 0", with_fields, 0, kMax, false,
       {1, far_block}, "f1", "f18"},
      {"HeaderLast -5", two_blocks, 0, -5, false, {}, "old1", "old18"},
      {"HeaderLast minimum", two_blocks, 0, kMin, false, {}, "old1", "old18"},
      {"HeaderBase huge", two_blocks, kMax, kMax, false, {far_block}, "", ""},
      // Every block before the start re-appends zero bytes: 64 NULs settle
      // the fields, and the last block lies before the start too.
      {"HeaderBase minimum", two_blocks, kMin, kMax, false,
       {56 * std::int64_t{kMin} + 1, -55}, "", ""},
      // The same with a buffer holding no NUL: 18 repeats and the run is
      // cut, since no block of this header lies in the file.
      {"HeaderBase minimum, no NUL in BlockBuf", two_blocks, kMin, kMax, true,
       first_18_before_start, "old1", "old18"},
  };
  for (const Case& c : cases) {
    OpenOverlay(c.file);
    std::memset(buffers_.BlockBuf, c.prior_without_nul ? 0xFF : 0, 56);
    FillOldFields();
    overlay_.HeaderBase = c.header_base;
    ReadOverlayHeader(overlay_, buffers_, c.header_last, kept_);
    EXPECT_EQ(ReadPositions(), c.positions) << c.what;
    EXPECT_EQ(overlay_.Header[1], c.field1) << c.what;
    EXPECT_EQ(overlay_.Header[18], c.field18) << c.what;
  }
}

TEST_F(OverlayTest, RunBeforeTheStartIsCutAndReadingGoesOnInTheFile) {
  // Blocks 0 to 99 lie before the start of the file; BlockBuf holds no NUL,
  // so each of them lengthens field 1. After 18 of them reading goes on at
  // block 100 (position 1), whose fields end the header, then block 200.
  std::string bytes = PackedBlock(EighteenFields());
  bytes += std::string(56 * 99, '\0');
  bytes += PackedBlock("LAST");
  OpenOverlay(bytes);
  std::memset(buffers_.BlockBuf, 0xFF, 56);
  overlay_.HeaderBase = -100;
  ReadOverlayHeader(overlay_, buffers_, 200, kept_);

  std::string repeat(63, '\x7f');
  repeat += '\x3f';
  std::string field1;
  for (int r = 0; r < 18; ++r) field1 += repeat;
  EXPECT_EQ(overlay_.Header[1], field1 + "f1");
  EXPECT_EQ(overlay_.Header[18], "f18");
  ASSERT_EQ(fs.reads.size(), 20u);
  EXPECT_EQ(fs.reads[18].position, 1);
  EXPECT_EQ(fs.reads[19].position, 56 * 100 + 1);
  EXPECT_EQ(BlockBuf(), PackedBlock("LAST"));
}

// A reader keeps the header it read last and, for the same blocks, puts
// that header's fields back instead of cutting the blocks again. Read after
// read on one reader, with the files, the places, the buffer and the
// fields changing in between (fields also changed from outside), every
// read must leave the fields and BlockBuf as a fresh reader with the same
// fields and buffer does, and make the same reads.
TEST_F(OverlayTest, ReadAgainLeavesWhatAFreshReaderLeaves) {
  std::mt19937 random(11);
  auto text = [&](const std::string& alphabet, std::size_t n) {
    std::string t(n, ' ');
    for (char& c : t) c = alphabet[random() % alphabet.size()];
    return t;
  };
  const std::string nul(1, '\0');
  // Files of a few blocks each, two of them the same but for block 2, one
  // longer than any header kept.
  std::string few;
  for (int b = 0; b < 4; ++b) few += PackedBlock(text("ab" + nul, 63) + "1");
  std::string other_block_2 = few;
  other_block_2.replace(2 * 56, 56, PackedBlock(text("ab" + nul + nul, 63) + "1"));
  std::string long_field;
  for (int b = 0; b < 20; ++b) long_field += PackedBlock(Filled('x'));
  long_field += PackedBlock(EighteenFields());
  const std::vector<std::string> files = {
      few, other_block_2, long_field, PackedBlock(EighteenFields()),
      PackedBlock(EighteenFields()) + "part"};

  OpenedOverlay fresh;
  ReadBuffers fresh_buffers;
  HeaderReading fresh_kept;
  for (int step = 0; step < 3000; ++step) {
    const std::string& bytes = files[random() % files.size()];
    const std::int32_t base = static_cast<std::int32_t>(random() % 5) - 2;
    const std::int32_t last = static_cast<std::int32_t>(random() % 24) - 1;
    if (random() % 4 == 0) overlay_.Header[1 + random() % 18] = "outside";
    if (random() % 4 == 0) std::memset(buffers_.BlockBuf, random() % 2 ? 0xFF : 0, 56);
    const std::string what = "step " + std::to_string(step) + " base " +
                             std::to_string(base) + " last " + std::to_string(last);

    fresh = OpenedOverlay();
    fresh_kept = HeaderReading();
    for (int j = 1; j <= 18; ++j) fresh.Header[j] = overlay_.Header[j];
    std::memcpy(fresh_buffers.BlockBuf, buffers_.BlockBuf, 56);
    fs.files[kOverlay] = bytes;
    fresh.File = Os().OpenOrCreate(kOverlay, false);
    fresh.Size = static_cast<std::int64_t>(bytes.size());
    fresh.HeaderBase = base;
    fs.reads.clear();
    ReadOverlayHeader(fresh, fresh_buffers, last, fresh_kept);
    const std::vector<std::int64_t> fresh_reads = ReadPositions();
    Os().Close(fresh.File);

    OpenOverlay(bytes);
    overlay_.HeaderBase = base;
    ReadOverlayHeader(overlay_, buffers_, last, kept_);
    ASSERT_EQ(Fields(), std::vector<std::string>(fresh.Header + 1, fresh.Header + 19))
        << what;
    ASSERT_EQ(BlockBuf(), std::string(reinterpret_cast<const char*>(fresh_buffers.BlockBuf), 56))
        << what;
    ASSERT_EQ(ReadPositions(), fresh_reads) << what;
  }
}

TEST(MarkerOf, OnlySixtyToSixtyFour) {
  struct Case {
    std::int32_t code;
    const char* marker;
  } cases[] = {{59, ""}, {60, "<"}, {61, "="}, {62, ">"}, {63, "?"},
               {64, "@"}, {65, ""}, {60 + 256, ""}, {60 - 256, ""},
               {kMin, ""}, {kMax, ""}};
  for (const Case& c : cases) EXPECT_EQ(MarkerOf(c.code), c.marker) << c.code;
}

// Sixteen characters: `text` filled up with blanks.
std::string Pad16(const std::string& text) {
  std::string full = text;
  full.resize(16, ' ');
  return full;
}

TEST_F(OverlayTest, IndexEntriesFromHandWrittenBytes) {
  // CharBase 32: value v is the character 32 + v ("A" is 33, "=" is 29,
  // "<" is 28, ">" is 30, blank is 0).
  const std::string wrapped = "<=Y" + std::string(13, '<');
  const std::string max_base = std::string(1, '\0') + std::string(15, '\xff');
  struct Case {
    const char* what;
    std::vector<int> bytes;  // 13 bytes; byte 13 is never read
    std::int32_t char_base;
    std::string full, key;
    std::int32_t marker_pos;
    std::string marker;
  } cases[] = {
      {"inline entry",
       {43, 17, 33, 34, 29, 55, 17, 56, 57, 58, 0, 0, 0xEE}, 32,
       Pad16("K1AB=W1XYZ"), "K1AB", 5, "="},
      // Value 13 is ">" (30 = 2 + 4*3 + 16*1): top bits 2, 3, 1 of bytes
      // 1 to 3.
      {"marker in the top bits, position 13",
       {0x80 + 33, 0xC0 + 34, 0x40 + 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 0},
       32, Pad16("ABCDEFGHIJKL>"), "ABCDEFGHIJKL", 13, ">"},
      {"no marker: the key is all sixteen characters",
       {33, 34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 32, Pad16("AB"), Pad16("AB"),
       0, ""},
      {"marker at position 1", {29, 33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 32,
       Pad16("=A"), "", 1, "="},
      {"two markers: the first wins",
       {33, 28, 33, 29, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 32, Pad16("A<A="), "A", 2,
       "<"},
      // 316 + 0 is "<" once cut to a byte, but no marker.
      {"wrapped code is no marker", {0, 1, 29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       316, wrapped, wrapped, 0, ""},
      {"negative base reaching a marker",
       {63, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -3,
       "<" + std::string(15, '\xfd'), "", 1, "<"},
      {"largest base", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kMax, max_base,
       max_base, 0, ""},
  };
  for (const Case& c : cases) {
    std::string entry;
    for (int b : c.bytes) entry += static_cast<char>(b);
    OpenOverlay(std::string(13 * 19, '\x55') + entry);
    overlay_.CharBase = c.char_base;
    std::string key = "stale", full = "stale", marker = "stale";
    std::int32_t marker_pos = -9;
    ReadIndexEntry(overlay_, buffers_, 19, key, full, marker_pos, marker);
    EXPECT_EQ(full, c.full) << c.what;
    EXPECT_EQ(key, c.key) << c.what;
    EXPECT_EQ(marker_pos, c.marker_pos) << c.what;
    EXPECT_EQ(marker, c.marker) << c.what;
    ASSERT_EQ(fs.reads.size(), 1u);
    EXPECT_EQ(fs.reads[0].position, 248) << "entry 19 starts at byte 248";
    EXPECT_EQ(fs.reads[0].count, 13u);
  }
}

// The search's probe compares the callsign with the packed key as it
// decodes it. It must order every callsign exactly as the decoded key does:
// checked on entries of random bytes under character bases that reach the
// markers, wrap past 255 and go negative, against callsigns made from each
// entry's own key (equal, a prefix, longer, one byte off either way).
TEST_F(OverlayTest, ProbeOrdersTheCallsignAsTheDecodedKeyDoes) {
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> byte(0, 255);
  const std::int32_t bases[] = {32, 0, 1, 50, 60, 64, 200, 250, -3, -64, kMax};
  for (std::int32_t base : bases) {
    for (int round = 0; round < 400; ++round) {
      std::string entry(13, '\0');
      for (char& b : entry) b = static_cast<char>(byte(random));
      OpenOverlay(std::string(13 * 19, '\0') + entry);
      overlay_.CharBase = base;
      std::string key, full, marker;
      std::int32_t marker_pos = 0;
      ReadIndexEntry(overlay_, buffers_, 19, key, full, marker_pos, marker);

      std::vector<std::string> calls = {key, key + "A", key + '\xff', "A", "\xff"};
      for (std::size_t cut = 0; cut < key.size(); ++cut) {
        calls.push_back(key.substr(0, cut));
        for (int step : {-1, 1}) {
          std::string near = key.substr(0, cut + 1);
          near[cut] = static_cast<char>(static_cast<unsigned char>(near[cut]) + step);
          calls.push_back(near);
          calls.push_back(near + key.substr(cut + 1));
        }
      }
      for (const std::string& call : calls) {
        const int want = call.compare(key);  // unsigned bytes, shorter first
        int order = 99;
        CompareWithIndexEntry(overlay_, buffers_, 19, call, order);
        EXPECT_EQ(order < 0, want < 0) << "base " << base << " key " << key << " call " << call;
        EXPECT_EQ(order == 0, want == 0) << "base " << base << " key " << key << " call " << call;
        EXPECT_EQ(std::memcmp(buffers_.EntryBuf, entry.data(), 13), 0);
      }
      std::string decoded = "stale";
      DecodeEntryMarker(buffers_.EntryBuf, overlay_.CharBase, decoded);
      EXPECT_EQ(decoded, marker) << "base " << base;
    }
  }
}

// What the probe reads is what ReadIndexEntry reads: entry n at 13n + 1,
// zeros past the end, and before the start the bytes EntryBuf held.
TEST_F(OverlayTest, ProbeReadsLikeReadIndexEntry) {
  OpenOverlay(std::string(13 * 19, '\0') + std::string(1, 33) + std::string(12, '\0'));
  overlay_.CharBase = 32;  // entry 19: "A" and fifteen blanks, no marker
  int order = 99;
  CompareWithIndexEntry(overlay_, buffers_, 19, "A" + std::string(15, ' '), order);
  EXPECT_EQ(order, 0);
  EXPECT_EQ(fs.reads.back().position, 248);
  EXPECT_EQ(fs.reads.back().count, 13u);
  CompareWithIndexEntry(overlay_, buffers_, 20, std::string(16, ' '), order);
  EXPECT_EQ(order, 0) << "past the end: sixteen characters of code CharBase";
  buffers_.EntryBuf[0] = 29;  // "=" once the probe before the start keeps it
  CompareWithIndexEntry(overlay_, buffers_, -1, "", order);
  EXPECT_EQ(order, 0) << "a marker in place 1: the empty key";
}

TEST_F(OverlayTest, IndexEntriesOutsideTheFile) {
  OpenOverlay(std::string(13 * 20, '\0'));
  overlay_.CharBase = 40;
  std::string key, full, marker;
  std::int32_t marker_pos = 0;

  // Past the end: zero bytes, sixteen characters of code CharBase.
  ReadIndexEntry(overlay_, buffers_, kMax, key, full, marker_pos, marker);
  EXPECT_EQ(fs.reads.back().position, 13 * std::int64_t{kMax} + 1);
  EXPECT_EQ(full, std::string(16, '('));
  EXPECT_EQ(key, full);
  EXPECT_EQ(marker_pos, 0);

  // Before the start: nothing is read and EntryBuf's bytes decode again.
  buffers_.EntryBuf[0] = 21;  // 40 + 21 = 61, "="
  ReadIndexEntry(overlay_, buffers_, -1, key, full, marker_pos, marker);
  EXPECT_EQ(fs.reads.back().position, -12);
  EXPECT_EQ(marker, "=");
  EXPECT_EQ(marker_pos, 1);
  ReadIndexEntry(overlay_, buffers_, kMin, key, full, marker_pos, marker);
  EXPECT_EQ(fs.reads.back().position, 13 * std::int64_t{kMin} + 1);
  EXPECT_EQ(marker, "=");
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// The packer reads its overlay from memory before writing it: the bytes
// must read exactly as the same bytes in a file do, zeros past the end and
// an untouched buffer before the start included.
TEST(OverlayReaderBytes, ReadAsTheSameFileReads) {
  MemoryFileSystem fs;
  MemoryPlatform platform{fs};
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += static_cast<char>(i + 1);
  fs.files[kOverlay] = bytes;
  OpenedOverlay from_file, from_bytes;
  AttachOverlayFile(from_file, Os().OpenOrCreate(kOverlay, false));
  AttachOverlayBytes(from_bytes, bytes);
  EXPECT_EQ(from_bytes.Size, from_file.Size);
  EXPECT_EQ(from_bytes.File, kNoFile);

  const std::int64_t positions[] = {kMin, -5, 0, 1, 2, 28, 35, 40, 41, 100, kMax};
  for (std::int64_t position : positions) {
    std::uint8_t a[13], b[13];
    std::memset(a, 0xEE, sizeof a);
    std::memset(b, 0xEE, sizeof b);
    ReadOverlayAt(from_file, position, a, sizeof a);
    ReadOverlayAt(from_bytes, position, b, sizeof b);
    EXPECT_EQ(std::string(a, a + 13), std::string(b, b + 13)) << position;
  }
  // Worked by hand: bytes 38 to 40 are 38, 39 and 40, then zeros.
  std::uint8_t tail[5];
  ReadOverlayAt(from_bytes, 38, tail, sizeof tail);
  EXPECT_EQ(std::string(tail, tail + 5), std::string("\x26\x27\x28\0\0", 5));
  CloseOverlay(from_file);
  CloseOverlay(from_bytes);
  EXPECT_EQ(fs.open_files, 0);
}

}  // namespace
}  // namespace korva
