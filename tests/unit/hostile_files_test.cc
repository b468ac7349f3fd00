// SPDX-License-Identifier: MIT
// Lookups over hostile data files: catalogue values at 0, negative and near
// the 32-bit limits, any character base in the overlay header, overlays cut
// short or empty. The library runs inside other people's programs, so every
// such lookup must end promptly, with reads and memory bounded by the sizes
// of the files, every file closed, and no trace that spoils the next lookup
// of a good file. Work is counted in reads through the memory backend, not
// timed.
//
// The fixture is one small overlay of issue 7 whose bytes are laid out
// here, so that each hostile row is the good file with one thing changed.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/library_instance.h"
#include "lookup/lookup_driver.h"
#include "lookup/route_text.h"
#include "tests/support/hand_packed_overlay.h"
#include "tests/support/memory_platform.h"

namespace korva {
namespace {

using testing::Digits;
using testing::EntryBytes;
using testing::MemoryFileSystem;
using testing::MemoryPlatform;
using testing::PutBytes;
using testing::SevenBitBlock;
using testing::ShortBlockBytes;

const char kDir[] = "C:\\DATA\\";
const char kCatalogue[] = "C:\\DATA\\KORMAN.REC";
const char kOverlay[] = "C:\\DATA\\KV7.OVL";
const std::int32_t kCharBase = 32;

// --- The fixture's bytes ----------------------------------------------------

// Block number 1 as three base-64 digit characters.
const std::string kBlockOne = Digits(1, kCharBase);

// Header text: field 1 "KORVA", field 2 the issue "7", fields 3 to 14
// empty, field 15 the character base; NULs to the end of the block.
std::string HeaderText(const std::string& field15) {
  std::string text = std::string("KORVA") + '\0' + "7" + '\0' +
                     std::string(12, '\0') + field15 + '\0';
  text.resize(64, '\0');
  return text;
}

// Layout: header block 0 at offset 0; entries 19 to 22 from offset 247;
// text block 1 at 1-based position 56 x TextBase = 336; short block 1 at
// 9 x ShortBase = 396. 404 bytes in all.
const std::int32_t kTextBase = 6;
const std::int32_t kShortBase = 44;

std::string GoodOverlay(const std::string& field15 = "32") {
  std::string file;
  PutBytes(file, 0, SevenBitBlock(HeaderText(field15)));
  PutBytes(file, 247 + 13 * 0, EntryBytes("DL1ABC=VIA DK2XY", kCharBase));
  PutBytes(file, 247 + 13 * 1, EntryBytes("G4XYZ>" + kBlockOne, kCharBase));
  PutBytes(file, 247 + 13 * 2, EntryBytes("K1ABC<" + kBlockOne, kCharBase));
  PutBytes(file, 247 + 13 * 3, EntryBytes("W1AW=H", kCharBase));
  PutBytes(file, 56 * kTextBase - 1, SevenBitBlock(" VIA G3ABC"));
  PutBytes(file, 9 * kShortBase - 1, ShortBlockBytes("VIA K2XX", kCharBase));
  return file;
}

struct CatalogueNumbers {
  std::int64_t HeaderLast = 0;
  std::int64_t EntryCount = 4;
  std::int64_t TextBase = kTextBase;
  std::int64_t ShortBase = kShortBase;
  std::int64_t HeaderBase = 0;
};

std::string CatalogueText(const CatalogueNumbers& n) {
  return "7,TEST\r\n" + std::to_string(n.HeaderLast) + "\r\n" +
         std::to_string(n.EntryCount) + "\r\n" + std::to_string(n.TextBase) +
         "\r\n" + std::to_string(n.ShortBase) + "\r\n" +
         std::to_string(n.HeaderBase) + "\r\n; hostile files test\r\n";
}

// --- Running a lookup -------------------------------------------------------

const std::string kTitle = "Korva QSL Manager List, Issue 7, TEST\r\n";

struct Outcome {
  std::int32_t result = 0;
  std::string answer;
  std::size_t reads = 0;
};

// One lookup in the files of `fs`, from the state earlier lookups left.
Outcome LookUp(MemoryFileSystem& fs, const std::string& call) {
  // No answer of these small files comes near this; the guard bytes after
  // it show a runaway write.
  std::vector<char> buffer(32 << 10, '\x5A');
  buffer[0] = '\0';
  std::size_t reads_before = fs.reads.size();
  Outcome out;
  out.result = LookUpCallsign(Library, call.c_str(), buffer.data());
  out.reads = fs.reads.size() - reads_before;
  // The text written ends at the last byte that is not the fill: its NUL.
  std::size_t end = buffer.size();
  while (end > 0 && buffer[end - 1] == '\x5A') --end;
  out.answer.assign(buffer.data(), end > 0 ? end - 1 : 0);
  return out;
}

std::size_t HeaderFieldBytes() {
  std::size_t total = 0;
  for (const std::string& field : Library.Overlay.Header) total += field.size();
  return total;
}

// What any lookup over these files may cost: the header blocks that lie in
// the file plus a few, at most 34 probes for any EntryCount, and per entry
// that lies in the file an entry read, a re-read and a block read.
void ExpectBounded(const std::string& row, const MemoryFileSystem& fs,
                   const std::string& call, const Outcome& out,
                   std::size_t overlay_size, std::size_t catalogue_size) {
  SCOPED_TRACE(row + ", callsign '" + call + "'");
  EXPECT_EQ(fs.open_files, 0) << "a file was left open";
  EXPECT_LE(out.reads, 64 + 34 + 3 * (overlay_size / 9 + 2));
  EXPECT_LE(out.answer.size(), 512 + catalogue_size + 128 * (8 + overlay_size / 13));
  EXPECT_LE(HeaderFieldBytes(), 64 * (overlay_size / 56 + 40));
  EXPECT_GE(out.result, -1);
}

const std::string kNotFound =
    std::string(" was not found.\r\nPlease visit ") + PublisherWebAddress +
    " for possible updates...\r\n";

struct Expected {
  const char* call;
  std::int32_t result;
  std::string lines;
};

const std::vector<Expected>& GoodAnswers() {
  static const std::vector<Expected> answers = {
      {"DL1ABC", -1, "VIA DK2XY\r\n"},
      {"g4xyz", 1, "VIA G3ABC\r\n"},
      {" K1ABC ", -1, "VIA K2XX\r\n"},
      {"W1AW", -1, "Home Call\r\n"},
      {"N0CALL", 0, "A route for N0CALL" + kNotFound},
      {"A", 0, "A route for A" + kNotFound},
  };
  return answers;
}

// Callsigns that hostile files tend to meet: the good ones, one below and
// one above every key, the longest key, and the key that entries past the
// end of the file decode to for the usual character bases.
std::vector<std::string> Probes() {
  std::vector<std::string> calls = {"DL1ABC", "G4XYZ", "K1ABC", "W1AW", "A",
                                    "ZZZZZZ", "DL1ABCDEFGHIJKLM"};
  for (char c : {'0', 'A', '@', '>', '=', '<'}) calls.push_back(std::string(16, c));
  return calls;
}

class HostileFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLibraryState(); }
  void TearDown() override { ResetLibraryState(); }

  // Every probe callsign over `overlay` and `catalogue`, each bounded; then,
  // in the same library state, the good files must answer exactly.
  void RunRow(const std::string& row, const std::string& catalogue,
              const std::string& overlay) {
    MemoryFileSystem fs;
    fs.files[kCatalogue] = catalogue;
    fs.files[kOverlay] = overlay;
    MemoryPlatform platform(fs);
    Library.DatabaseDir = kDir;
    for (const std::string& call : Probes()) {
      Outcome out = LookUp(fs, call);
      ExpectBounded(row, fs, call, out, overlay.size(), catalogue.size());
    }
    fs.files[kCatalogue] = CatalogueText(CatalogueNumbers());
    fs.files[kOverlay] = GoodOverlay();
    ExpectGoodAnswers(row + ", then the good files", fs);
  }

  void ExpectGoodAnswers(const std::string& row, MemoryFileSystem& fs) {
    for (const Expected& e : GoodAnswers()) {
      SCOPED_TRACE(row + ", callsign '" + e.call + "'");
      Outcome out = LookUp(fs, e.call);
      EXPECT_EQ(out.result, e.result);
      EXPECT_EQ(out.answer, kTitle + e.lines);
    }
  }
};

// The fixture itself, so that the hostile rows below start from a file the
// library reads exactly; and the bounds hold for it with room to spare.
TEST_F(HostileFilesTest, GoodFilesAnswerExactly) {
  MemoryFileSystem fs;
  fs.files[kCatalogue] = CatalogueText(CatalogueNumbers());
  fs.files[kOverlay] = GoodOverlay();
  MemoryPlatform platform(fs);
  Library.DatabaseDir = kDir;
  ExpectGoodAnswers("good files", fs);
}

// Each catalogue number in turn set to a hostile value, the others good.
TEST_F(HostileFilesTest, CatalogueNumbersAtTheirLimits) {
  const std::int64_t values[] = {0,          -1,          -2,
                                 -19,        -1000,       INT_MIN,
                                 INT_MIN + 1, INT_MAX,    INT_MAX - 1,
                                 INT_MAX - 18, INT_MAX - 19, 1000000000,
                                 5000000000LL};  // out of range: reads as INT_MIN
  const char* names[] = {"HeaderLast", "EntryCount", "TextBase", "ShortBase",
                         "HeaderBase"};
  for (int field = 0; field < 5; ++field) {
    for (std::int64_t value : values) {
      CatalogueNumbers n;
      std::int64_t* fields[] = {&n.HeaderLast, &n.EntryCount, &n.TextBase,
                                &n.ShortBase, &n.HeaderBase};
      *fields[field] = value;
      RunRow(std::string(names[field]) + " " + std::to_string(value),
             CatalogueText(n), GoodOverlay());
    }
  }
}

// Combinations where two numbers conspire: a header loop that starts far
// before the file and ends far after it, and an index reaching past the end
// of the file together with a header that does.
TEST_F(HostileFilesTest, CatalogueNumbersTogether) {
  struct Row {
    const char* name;
    CatalogueNumbers n;
  };
  const Row rows[] = {
      {"header from INT_MIN to INT_MAX", {INT_MAX, 4, kTextBase, kShortBase, INT_MIN}},
      {"header from -1000 on, INT_MAX blocks", {INT_MAX, 4, kTextBase, kShortBase, -1000}},
      {"header below -1 from block 5", {-5, 4, kTextBase, kShortBase, 5}},
      {"every number INT_MAX", {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}},
      {"every number INT_MIN", {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN}},
      {"huge index, text and short bases 0", {0, INT_MAX - 18, 0, 0, 0}},
      {"huge index, header past the end", {3, INT_MAX - 18, kTextBase, kShortBase, 1000000}},
  };
  for (const Row& row : rows) RunRow(row.name, CatalogueText(row.n), GoodOverlay());
}

// Header field 15 is any text: character bases that put the markers at
// value 0 (so that every zero byte is a marker), bases that wrap past a
// byte, and ones far outside the 32-bit range. Each with the good index
// and with one that runs two billion entries past the end of the file.
TEST_F(HostileFilesTest, AnyCharacterBase) {
  const char* bases[] = {"0",   "1",   "-1",   "48",  "60",         "61",
                         "62",  "63",  "64",   "65",  "192",        "255",
                         "256", "-256", "2147483647", "-2147483648", "1E10",
                         "",    "junk"};
  for (const char* base : bases) {
    for (std::int64_t entries : {std::int64_t{4}, std::int64_t{INT_MAX - 18}}) {
      CatalogueNumbers n;
      n.EntryCount = entries;
      RunRow(std::string("CharBase '") + base + "', EntryCount " + std::to_string(entries),
             CatalogueText(n), GoodOverlay(base));
    }
  }
}

// Every prefix of the good overlay, the empty file included, with the good
// catalogue and with one whose index runs far past the end.
TEST_F(HostileFilesTest, TruncatedOverlays) {
  const std::string overlay = GoodOverlay();
  for (std::int64_t entries : {std::int64_t{4}, std::int64_t{INT_MAX - 18}}) {
    CatalogueNumbers n;
    n.EntryCount = entries;
    for (std::size_t size = 0; size <= overlay.size(); ++size)
      RunRow("overlay cut to " + std::to_string(size) + " bytes, EntryCount " +
                 std::to_string(entries),
             CatalogueText(n), overlay.substr(0, size));
  }
}

// The answers the interface defines for files that are hostile only in
// part must survive the mending: an overlay of zero bytes fails the issue
// check, and an index that claims entries past the end of the file still
// finds the ones inside it.
TEST_F(HostileFilesTest, DefinedResultsOfDamagedFiles) {
  MemoryFileSystem fs;
  MemoryPlatform platform(fs);
  Library.DatabaseDir = kDir;

  fs.files[kCatalogue] = CatalogueText(CatalogueNumbers());
  fs.files[kOverlay] = "";
  Outcome empty = LookUp(fs, "DL1ABC");
  EXPECT_EQ(empty.result, 302);
  EXPECT_EQ(empty.answer, std::string(kOverlay) + " missing or corrupt.\r\n");

  CatalogueNumbers n;
  n.EntryCount = 5;  // one more than the file holds: entry 23 reads zeros
  fs.files[kCatalogue] = CatalogueText(n);
  fs.files[kOverlay] = GoodOverlay();
  Outcome found = LookUp(fs, "W1AW");
  EXPECT_EQ(found.result, -1);
  EXPECT_EQ(found.answer, kTitle + "Home Call\r\n");
}

}  // namespace
}  // namespace korva
