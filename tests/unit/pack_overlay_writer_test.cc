// SPDX-License-Identifier: MIT
// The bytes the packer writes, worked out by hand from the file layout, and
// the all-or-nothing writing of the two files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pack/overlay_builder.h"
#include "pack/packer.h"
#include "pack/route_table.h"
#include "tests/unit/pack_lookup_helper.h"
#include "tests/support/route_tables.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using pack::PackedFiles;
using pack::RouteTable;

PackedFiles Pack(const std::string& text) {
  RouteTable list;
  std::vector<std::string> errors;
  PackedFiles files;
  EXPECT_TRUE(pack::ParseRouteTable(std::string(text), "t", list, errors) &&
              testing::BuildDataFilesOf(list, "t", files, errors))
      << (errors.empty() ? "" : errors[0]);
  return files;
}

std::vector<int> At(const std::string& bytes, std::size_t offset, std::size_t count) {
  std::vector<int> out;
  for (std::size_t k = offset; k < offset + count && k < bytes.size(); ++k)
    out.push_back(static_cast<unsigned char>(bytes[k]));
  return out;
}

TEST(PackOverlayWriter, TwoEntryListByHand) {
  // With CharBase 32 a character's 6-bit value is its code minus 32:
  // K 43, 1 17, A 33, = 29, W 55, Z 58, V 54, P 48, 2 18, E 37, / 15, < 28,
  // blank 0.
  PackedFiles files = Pack("issue: 7\nlabel: May\nK1A W1Z\nVP2E/W1AW K1ABCDE\n");
  // Index entries 19 and 20 end at 13 * 21 = 273; text block 0 would start
  // at 56 * (TextBase - 1) - 1 = 279 with TextBase 6, short block 0 at
  // 9 * (ShortBase - 1) - 1 = 287 with ShortBase 33.
  EXPECT_EQ(files.catalogue,
            "7,\"May\",0,2,6,33,0\r\n"
            "Korva catalogue: issue, label, last header block, index entries, "
            "text block base, short block base, header base.\r\n");
  EXPECT_EQ(files.overlay_name, "KV7.OVL");
  ASSERT_EQ(files.overlay.size(), 296u);

  // Header block 0: fields "KORVA OVERLAY", "7", "2" entries, "2" routes,
  // "0" text blocks, "1" short block, eight empty, "32", three empty; each
  // character doubled into the top seven bits.
  std::vector<int> header = {150, 158, 164, 172, 130, 64, 158, 172, 138, 164, 152, 130, 178,
                             0,   110, 0,   100, 0,   100, 0, 96,  0,   98,  0,   0,   0,
                             0,   0,   0,   0,   0,   0,   102, 100};
  header.resize(56, 0);
  EXPECT_EQ(At(files.overlay, 0, 56), header);
  EXPECT_EQ(At(files.overlay, 56, 191), std::vector<int>(191, 0));

  // "K1A=W1Z" and blanks; "VP2E/W1AW<" and block number 0, 0, 0.
  EXPECT_EQ(At(files.overlay, 247, 13),
            (std::vector<int>{43, 17, 33, 29, 55, 17, 58, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(At(files.overlay, 260, 13),
            (std::vector<int>{54, 48, 18, 37, 15, 55, 17, 33, 55, 28, 0, 0, 0}));
  // Short block 0: "K1ABCDE" and five blanks.
  EXPECT_EQ(At(files.overlay, 287, 9), (std::vector<int>{43, 17, 33, 34, 35, 36, 37, 0, 0}));
}

TEST(PackOverlayWriter, ContinuationFillerAndTextBlockByHand) {
  // K1A's second route carries "K1A:" (':' is 26, L 44, O 47, T 52).
  PackedFiles files = Pack("issue: 1\nlabel: x\nK1A W1Z\nK1A LOTW\n");
  EXPECT_EQ(At(files.overlay, 13 * 20, 13),
            (std::vector<int>{43, 17, 33, 26, 29, 44, 47, 52, 55, 0, 0, 0, 0}));

  // K1A/P sorts between "K1A" and "K1A:", so K1A's two entries both carry
  // "K1A". Four entries give the first probe 20 (20.5 to the even 20) and
  // a run starting at 20 is met first there; with three entries the run
  // could not start where the probes meet it first. Entry 19 is a filler
  // whose key is a blank, which sorts before every callsign: " =" and
  // blanks.
  files = Pack("issue: 1\nlabel: x\nK1A X\nK1A @ Y\nK1A/P Z\n");
  EXPECT_EQ(files.values.EntryCount, 4);
  EXPECT_EQ(files.fillers, 1);
  EXPECT_EQ(At(files.overlay, 13 * 19, 13), std::vector<int>({0, 29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(At(files.overlay, 13 * 20, 13),
            (std::vector<int>{43, 17, 33, 29, 56, 0, 0, 0, 0, 0, 0, 0, 0}));
  // "K1A@" (@ is 32) and block 0.
  EXPECT_EQ(At(files.overlay, 13 * 21, 13),
            (std::vector<int>{43, 17, 33, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  testing::PackedLookup lookup(files);
  std::int32_t result = 0;
  EXPECT_EQ(lookup.Lines("K1A", result), "X\r\n K1A is NOT via Y.\r\n");
  EXPECT_EQ(result, 2);
  EXPECT_EQ(testing::EntriesRead(lookup.fs().reads).front(), 20);

  // A lower-case route goes to a text block: characters 2 to 64 of the
  // block are the route, blank-padded, at 56 * (0 + TextBase - 1) - 1.
  files = Pack("issue: 1\nlabel: x\nG4X direct only\n");
  std::size_t at = static_cast<std::size_t>(56 * (files.values.TextBase - 1) - 1);
  std::string text(" direct only");
  text.resize(64, ' ');
  std::vector<int> block(56);
  for (int k = 0; k < 56; ++k) block[k] = static_cast<unsigned char>(text[k]) << 1;
  // Characters 57 to 64 are blanks (32: bit 5 alone): bit 5 of character
  // 56 + j sits in the lowest bit of byte 7j + 2 (1-based), byte 7j + 1
  // counted from 0.
  for (int j = 0; j < 8; ++j) block[7 * j + 6] |= 1;
  EXPECT_EQ(At(files.overlay, at, 56), block);
}

class PackDirectoryTest : public ::testing::Test {
 protected:
  PackDirectoryTest() {
    dir_ = fs::temp_directory_path() /
           ("korva-pack-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "-" + std::to_string(std::random_device{}()));
    fs::remove_all(dir_);
  }
  ~PackDirectoryTest() override { fs::remove_all(dir_); }

  // Every file under the directory with its bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    if (!fs::exists(dir_)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().lexically_relative(dir_).generic_string()] =
          entry.is_directory() ? "<dir>"
                               : std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }

  bool PackText(const std::string& text, std::vector<std::string>& errors) {
    return pack::PackRouteListText(text, "list.txt", dir_.string(), errors);
  }

  fs::path dir_;
};

TEST_F(PackDirectoryTest, WritesBothFilesIntoANewDirectory) {
  std::vector<std::string> errors;
  ASSERT_TRUE(pack::PackRouteListText("issue: 9\nlabel: x\nK1A W1Z\n", "list.txt",
                                      (dir_ / "nested").string(), errors))
      << errors[0];
  auto files = Snapshot();
  ASSERT_EQ(files.size(), 4u);  // the directory, the pair and the pack record
  EXPECT_EQ(files.count("nested/KORMAN.REC"), 1u);
  EXPECT_EQ(files.count("nested/KV9.OVL"), 1u);
}

TEST_F(PackDirectoryTest, RefusalOrFailureLeavesTheOldFiles) {
  std::vector<std::string> errors;
  ASSERT_TRUE(PackText("issue: 7\nlabel: old\nK1A W1Z\n", errors)) << errors[0];
  const auto old_files = Snapshot();

  // A refused list writes nothing.
  EXPECT_FALSE(PackText("issue: 7\nlabel: new\nK1<A W1Z\n", errors));
  EXPECT_EQ(Snapshot(), old_files);

  // The catalogue cannot be replaced (a directory stands in its place):
  // the new overlay, already renamed into place, is taken back and the old
  // one restored; no temporary file is left.
  fs::remove(dir_ / "KORMAN.REC");
  fs::create_directory(dir_ / "KORMAN.REC");
  std::ofstream(dir_ / "KORMAN.REC" / "keep") << "x";
  const auto blocked = Snapshot();
  errors.clear();
  EXPECT_FALSE(PackText("issue: 7\nlabel: new\nK1A W1Z\nG4X LOTW\n", errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("KORMAN.REC"), std::string::npos) << errors[0];
  EXPECT_EQ(Snapshot(), blocked);

  // The output is a file, not a directory.
  fs::path file = dir_ / "KV7.OVL";
  errors.clear();
  EXPECT_FALSE(pack::PackRouteListText("issue: 7\nlabel: x\nK1A W1Z\n", "list.txt",
                                       file.string(), errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("not a directory"), std::string::npos) << errors[0];
  EXPECT_EQ(Snapshot(), blocked);
}

}  // namespace
}  // namespace korva
