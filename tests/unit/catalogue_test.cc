// SPDX-License-Identifier: MIT
#include "data/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "data/overlay_reader.h"
#include "tests/support/memory_platform.h"

namespace korva {
namespace {

using testing::MemoryFileSystem;
using testing::MemoryPlatform;

struct Values {
  std::int32_t issue;
  std::string label;
  std::int32_t header_last, entry_count, text_base, short_base, header_base;
};

void ExpectValues(const CatalogueValues& got, const Values& want,
                  const std::string& context) {
  EXPECT_EQ(got.IssueNumber, want.issue) << context;
  EXPECT_EQ(got.IssueLabel, want.label) << context;
  EXPECT_EQ(got.HeaderLast, want.header_last) << context;
  EXPECT_EQ(got.EntryCount, want.entry_count) << context;
  EXPECT_EQ(got.TextBase, want.text_base) << context;
  EXPECT_EQ(got.ShortBase, want.short_base) << context;
  EXPECT_EQ(got.HeaderBase, want.header_base) << context;
}

// Makes control bytes in a failing row readable.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) out += static_cast<char>(c);
    else out += "<" + std::to_string(c) + ">";
  }
  return out;
}

TEST(ParseCatalogueText, ValueGrammar) {
  const std::string zeros254(254, '0'), zeros255(255, '0');
  struct Case {
    std::string text;
    Values values;
  } cases[] = {
      // The usual layouts: one line with commas, one value per line.
      {"123,\"MAY 2024\",2,500,10,20,0", {123, "MAY 2024", 2, 500, 10, 20, 0}},
      {"123\r\n\"MAY 2024\"\r\n2\r\n500\r\n10\r\n20\r\n0\r\n",
       {123, "MAY 2024", 2, 500, 10, 20, 0}},
      // Numbers are also separated by blanks; a label is not.
      {"123,MAY 2024,2 500  10 ,20 , 0", {123, "MAY 2024", 2, 500, 10, 20, 0}},
      {"1 2,3", {1, "2", 3, 0, 0, 0, 0}},
      // Quoted labels keep commas, CR, LF, TAB and byte 26.
      {"1,\"a, b\",3", {1, "a, b", 3, 0, 0, 0, 0}},
      {"1,\"a\r\n\t\x1a b\",3", {1, "a\r\n\t\x1a b", 3, 0, 0, 0, 0}},
      {"1,\"abc,2,3", {1, "abc,2,3", 0, 0, 0, 0, 0}},
      {"1,\"\",3", {1, "", 3, 0, 0, 0, 0}},
      // After the closing quote, what is not a separator starts a value.
      {"1,\"ab\"cd,3", {1, "ab", 0, 3, 0, 0, 0}},
      {"1,\"ab\"  ,3", {1, "ab", 3, 0, 0, 0, 0}},
      // Unquoted labels lose leading blanks only; a quote inside stays.
      {"1,   a b  ,3", {1, "a b  ", 3, 0, 0, 0, 0}},
      {"1,ab\"c,3", {1, "ab\"c", 3, 0, 0, 0, 0}},
      // LF alone and TAB are dropped: lines run together.
      {"12\n3,x", {123, "x", 0, 0, 0, 0, 0}},
      {"1\t2,a\tb\n,3", {12, "ab", 3, 0, 0, 0, 0}},
      // Empty and missing values.
      {"", {0, "", 0, 0, 0, 0, 0}},
      {"5,abc", {5, "abc", 0, 0, 0, 0, 0}},
      {"1,,2", {1, "", 2, 0, 0, 0, 0}},
      {"1,a,\r\n5,6", {1, "a", 0, 5, 6, 0, 0}},
      {"1\r\nlab\r\n\r\n4", {1, "lab", 0, 4, 0, 0, 0}},
      {",,,,,,7", {0, "", 0, 0, 0, 0, 7}},
      // A lone CR ends a value and is taken with it.
      {"1\rlab\r2\r3\r4\r5\r6", {1, "lab", 2, 3, 4, 5, 6}},
      {"1\r\r3", {1, "", 3, 0, 0, 0, 0}},
      // Byte 26 ends the file outside quotes.
      {"1,a,2\x1a,3,4", {1, "a", 2, 0, 0, 0, 0}},
      {"1,a\x1a,3", {1, "a", 0, 0, 0, 0, 0}},
      {"\x1a" "1,a", {0, "", 0, 0, 0, 0, 0}},
      // Number notation and rounding.
      {"123.5,a,124.5", {124, "a", 124, 0, 0, 0, 0}},
      {"-7,a,2.5,3.5", {-7, "a", 2, 4, 0, 0, 0}},
      {"\"12\",a,&H10,&B11,&17,1E2,9999999999",
       {0, "a", 16, 3, 15, 100, -2147483647 - 1}},
      {"12abc,a,3", {12, "a", 3, 0, 0, 0, 0}},
      // A number ends at the end of the file; values after the seventh and
      // anything after them are ignored.
      {"1,a,2,3,4,5,678", {1, "a", 2, 3, 4, 5, 678}},
      {"1,a,2,3,4,5,6,7,8,\"junk", {1, "a", 2, 3, 4, 5, 6}},
      // A number takes at most 255 characters; the 256th starts the next
      // value unless it is a separator.
      {"1,a," + zeros254 + "12,4", {1, "a", 1, 2, 4, 0, 0}},
      {"1,a," + zeros255 + ",5,6", {1, "a", 0, 5, 6, 0, 0}},
      {"1,a," + zeros254 + "\t\n" + "12,4", {1, "a", 1, 2, 4, 0, 0}},
  };
  for (const Case& c : cases) {
    CatalogueValues got;
    got.IssueNumber = 99;
    got.IssueLabel = "stale";
    ParseCatalogueText(c.text, got);
    ExpectValues(got, c.values, "catalogue: " + Visible(c.text));
  }
}

TEST(IssueText, DecimalAndOverlayName) {
  struct Case {
    std::int32_t issue;
    const char* text;
    const char* overlay;
  } cases[] = {
      {123, "123", "KV123.OVL"},
      {-7, "-7", "KV-7.OVL"},
      {0, "0", "KV0.OVL"},
      {-2147483647 - 1, "-2147483648", "KV-2147483648.OVL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IssueTextOf(c.issue), c.text);
    EXPECT_EQ(OverlayFileName(c.issue), c.overlay);
  }
}

// A catalogue padded with blanks after its seventh value to `size` bytes.
std::string PaddedCatalogue(const std::string& text, std::size_t size) {
  std::string bytes = text;
  bytes.resize(std::max(size, bytes.size()), ' ');
  return bytes;
}

class ReadCatalogueTest : public ::testing::Test {
 protected:
  void ExpectReaderValues(std::int32_t entry_count, std::int32_t text_base,
                           std::int32_t short_base, std::int32_t header_base) {
    EXPECT_EQ(overlay_.EntryCount, entry_count);
    EXPECT_EQ(overlay_.TextBase, text_base);
    EXPECT_EQ(overlay_.ShortBase, short_base);
    EXPECT_EQ(overlay_.HeaderBase, header_base);
  }

  MemoryFileSystem fs;
  MemoryPlatform platform{fs};
  std::string dir_ = "C:\\HAM\\";
  OpenedOverlay overlay_;
  CatalogueReading reading_;
  const std::string path = "C:\\HAM\\KORMAN.REC";
};

TEST_F(ReadCatalogueTest, ReadsAndStoresValuesOfUsableCatalogue) {
  fs.files[path] = "123,\"MAY 2024\",2,500,10,20,3\r\n";  // 31 bytes
  fs.files[path] = PaddedCatalogue(fs.files[path], 40);
  bool usable = false;
  std::int32_t issue = 0, header_last = 0;
  std::string label;
  ReadCatalogue(dir_, reading_, overlay_, usable, issue, label, header_last);
  EXPECT_TRUE(usable);
  EXPECT_EQ(issue, 123);
  EXPECT_EQ(label, "MAY 2024");
  EXPECT_EQ(header_last, 2);
  ExpectReaderValues(500, 10, 20, 3);
  EXPECT_EQ(fs.opened, std::vector<std::string>{path});
  EXPECT_EQ(fs.open_files, 0);
}

TEST_F(ReadCatalogueTest, UnusableCatalogueStoresNothing) {
  const std::string values = "9,\"X\",1,2,3,4,5";
  struct Case {
    const char* what;
    std::string bytes;  // "" with absent: no file
    bool absent, locked;
  } cases[] = {
      {"absent", "", true, false},
      {"39 bytes", PaddedCatalogue(values, 39), false, false},
      {"empty", "", false, false},
      {"locked", PaddedCatalogue(values, 100), false, true},
  };
  for (const Case& c : cases) {
    fs.files.clear();
    fs.locked.clear();
    if (!c.absent) fs.files[path] = c.bytes;
    if (c.locked) fs.locked.push_back(path);
    overlay_.EntryCount = 11;
    overlay_.TextBase = 12;
    overlay_.ShortBase = 13;
    overlay_.HeaderBase = 14;
    bool usable = true;
    std::int32_t issue = 77, header_last = 78;
    std::string label = "old";
    ReadCatalogue(dir_, reading_, overlay_, usable, issue, label, header_last);
    EXPECT_FALSE(usable) << c.what;
    EXPECT_EQ(issue, 77) << c.what;
    EXPECT_EQ(label, "old") << c.what;
    EXPECT_EQ(header_last, 78) << c.what;
    ExpectReaderValues(11, 12, 13, 14);
    EXPECT_FALSE(CatalogueIsUsable(path)) << c.what;
    EXPECT_EQ(fs.open_files, 0) << c.what;
  }
}

TEST_F(ReadCatalogueTest, UsabilityIsSizeFortyOrMore) {
  for (std::size_t size : {39u, 40u, 41u}) {
    fs.files[path] = std::string(size, 'x');
    EXPECT_EQ(CatalogueIsUsable(path), size >= 40) << size;
    EXPECT_EQ(fs.open_files, 0);
  }
}

TEST_F(ReadCatalogueTest, EmptyDirectoryMeansBareName) {
  dir_.clear();
  fs.files["KORMAN.REC"] = PaddedCatalogue("5,L,0,1,2,3,4", 40);
  bool usable = false;
  std::int32_t issue = 0, header_last = 0;
  std::string label;
  ReadCatalogue(dir_, reading_, overlay_, usable, issue, label, header_last);
  EXPECT_TRUE(usable);
  EXPECT_EQ(issue, 5);
  ExpectReaderValues(1, 2, 3, 4);
}

// Wraps the memory backend's sequential read to count what is asked for
// and, optionally, to hand out one byte per call (a legitimate short read)
// so that every byte of a value lies on a read boundary.
const Platform* g_inner = nullptr;
std::size_t g_bytes_read = 0;
bool g_one_byte_reads = false;

std::size_t CountingReadNext(FileHandle file, void* buffer, std::size_t count) {
  if (g_one_byte_reads && count > 1) count = 1;
  std::size_t got = g_inner->ReadNext(file, buffer, count);
  g_bytes_read += got;
  return got;
}

class CountingReads {
 public:
  explicit CountingReads(bool one_byte) {
    g_inner = &Os();
    table_ = *g_inner;
    table_.ReadNext = CountingReadNext;
    g_bytes_read = 0;
    g_one_byte_reads = one_byte;
    SetPlatformForTesting(&table_);
  }
  ~CountingReads() { SetPlatformForTesting(g_inner); }

 private:
  Platform table_;
};

TEST_F(ReadCatalogueTest, ReadsOnlyAsFarAsTheValuesReach) {
  std::string text = "123,\"MAY\",2,500,10,20,3\r\n";
  fs.files[path] = text + std::string(1 << 20, '9');
  CountingReads counting(false);
  bool usable = false;
  std::int32_t issue = 0, header_last = 0;
  std::string label;
  ReadCatalogue(dir_, reading_, overlay_, usable, issue, label, header_last);
  EXPECT_TRUE(usable);
  EXPECT_EQ(issue, 123);
  ExpectReaderValues(500, 10, 20, 3);
  EXPECT_LE(g_bytes_read, 4096u);
}

TEST_F(ReadCatalogueTest, ValuesSpanningReadsReadAsOne) {
  // A label longer than any read piece, and every separator kind.
  const std::string long_label(3000, 'L');
  const std::string text = "  42 ,\"" + long_label + "\"\r\n7 \t12\n 13\r14,\"15\"";
  for (bool one_byte : {false, true}) {
    fs.files[path] = text;
    CountingReads counting(one_byte);
    bool usable = false;
    std::int32_t issue = 0, header_last = 0;
    std::string label;
    ReadCatalogue(dir_, reading_, overlay_, usable, issue, label, header_last);
    EXPECT_TRUE(usable);
    EXPECT_EQ(issue, 42);
    EXPECT_EQ(label, long_label);
    EXPECT_EQ(header_last, 7);
    ExpectReaderValues(12, 13, 14, 0);

    CatalogueValues parsed;
    ParseCatalogueText(text, parsed);
    EXPECT_EQ(parsed.EntryCount, 12);
    EXPECT_EQ(parsed.IssueLabel, long_label);
  }
}

// The file is parsed where each piece read lies; values, labels, quotes and
// the dropped TABs and LFs may straddle the pieces anywhere. Random
// catalogues of the grammar's own characters, read in the usual pieces and
// a byte at a time, give exactly what the whole text parsed at once gives.
TEST_F(ReadCatalogueTest, PiecesReadAsTheWholeText) {
  const std::string alphabet = std::string("0123456789-+.Ee&Hh ,,,\"\"\r\n\t\x1a") + "AB";
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(40, 1400);
  for (int round = 0; round < 600; ++round) {
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    CatalogueValues whole;
    ParseCatalogueText(text, whole);
    for (bool one_byte : {false, true}) {
      fs.files[path] = text;
      CountingReads counting(one_byte);
      bool usable = false;
      std::int32_t issue = -5, header_last = -5;
      std::string label = "stale";
      ReadCatalogue(dir_, reading_, overlay_, usable, issue, label, header_last);
      ASSERT_TRUE(usable);
      EXPECT_EQ(issue, whole.IssueNumber) << ::testing::PrintToString(text);
      EXPECT_EQ(label, whole.IssueLabel) << ::testing::PrintToString(text);
      EXPECT_EQ(header_last, whole.HeaderLast) << ::testing::PrintToString(text);
      ExpectReaderValues(whole.EntryCount, whole.TextBase, whole.ShortBase,
                         whole.HeaderBase);
    }
  }
}

// A reader keeps what its last catalogue gave and gives it again for the
// same bytes without parsing them. Read after read, on one reader, every
// catalogue must give what a fresh reader gives, with the same bytes read:
// the same text again, one digit changed at the same length, values that
// need a second piece (whose first piece is the same while the second
// changes), an unusable catalogue in between.
TEST_F(ReadCatalogueTest, ReadAgainGivesWhatAFreshReaderGives) {
  const std::string a = PaddedCatalogue("123,\"MAY\",2,500,10,20,3\r\n", 40);
  const std::string b = PaddedCatalogue("124,\"MAY\",2,500,10,20,3\r\n", 40);
  const std::string blanks(505, ' ');  // the values start in piece 1, end in 2
  const std::string long_a = blanks + "7,\"L\",1,2,3,4,5";
  const std::string long_b = blanks + "7,\"L\",1,2,9,9,9";
  struct Step {
    const char* what;
    std::string bytes;
    bool locked;
  } steps[] = {
      {"first", a, false},
      {"the same again", a, false},
      {"one digit other", b, false},
      {"the first again", a, false},
      {"second piece", long_a, false},
      {"second piece other", long_b, false},
      {"second piece again", long_b, false},
      {"locked", a, true},
      {"after the locked one", a, false},
      {"label other", PaddedCatalogue("123,\"MAX\",2,500,10,20,3\r\n", 40), false},
  };
  struct Outcome {
    bool usable = false;
    std::int32_t issue = -1, header_last = -1;
    std::string label = "stale";
    std::size_t bytes_read = 0;
  };
  auto read = [&](CatalogueReading& reading, OpenedOverlay& reader) {
    Outcome o;
    CountingReads counting(false);
    ReadCatalogue(dir_, reading, reader, o.usable, o.issue, o.label, o.header_last);
    o.bytes_read = g_bytes_read;
    return o;
  };
  OpenedOverlay kept;
  CatalogueReading kept_reading;
  for (const Step& step : steps) {
    fs.files[path] = step.bytes;
    fs.locked.clear();
    if (step.locked) fs.locked.push_back(path);
    OpenedOverlay new_reader;
    CatalogueReading new_reading;
    const Outcome fresh = read(new_reading, new_reader);
    const Outcome again = read(kept_reading, kept);
    EXPECT_EQ(again.usable, fresh.usable) << step.what;
    EXPECT_EQ(again.issue, fresh.issue) << step.what;
    EXPECT_EQ(again.label, fresh.label) << step.what;
    EXPECT_EQ(again.header_last, fresh.header_last) << step.what;
    EXPECT_EQ(again.bytes_read, fresh.bytes_read) << step.what;
    if (!fresh.usable) continue;
    EXPECT_EQ(kept.EntryCount, new_reader.EntryCount) << step.what;
    EXPECT_EQ(kept.TextBase, new_reader.TextBase) << step.what;
    EXPECT_EQ(kept.ShortBase, new_reader.ShortBase) << step.what;
    EXPECT_EQ(kept.HeaderBase, new_reader.HeaderBase) << step.what;
  }
}

}  // namespace
}  // namespace korva
