// SPDX-License-Identifier: MIT
// One table of lookups over data files written to disk, each with its
// expected result and the exact bytes of its answer, run through the
// exports as a host program reaches them, and through a list of the
// handle interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/korva_list.h"
#include "tests/support/library_binding.h"
#include "tests/support/hand_packed_overlay.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::Korva;

const char kTitle[] = "Korva QSL Manager List, Issue 7, Summer 2025\r\n";
const char kWebAddress[] = KORVA_PUBLISHER_WEB_ADDRESS;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Issue 7, keys in ascending byte order, one entry per row of the table
// below or a few for the callsigns with several lines.
testing::HandOverlay ListOverlay(const std::string& issue = "7") {
  const std::string b1 = testing::Digits(1), b2 = testing::Digits(2),
                    b3 = testing::Digits(3), b4 = testing::Digits(4);
  return testing::BuildOverlay(
      issue,
      {
          "AB1=H",
          "AB2=  PIRATE",
          "AB3>" + b1,
          "AB4=- VIA W1AW",
          "AB5<" + b1,
          "AB6?" + b2,
          "AB7@" + b3,
          "AB8AAAAAAAAAAAAA",  // no marker
          "K1A=ONE",
          "K1A:=TWO",
          "K2A=ONE",
          "K2A:=TWO - X",
          "K2A:@" + b4,
          "N1=A - B",
          "P1>" + b2,
          "W1AW=VIA  K1ABC  ",
      },
      {"VIA EA5(97CB) OLD", "PART ONE - PART TWO - PART THREE"},
      {"VIA K2AA", "ASK AB6", "W1XX", "DL1ZZ"});
}

class LookupTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = fs::absolute(fs::current_path() / "e2e_data").string();
    fs::remove_all(base_);
    const testing::HandOverlay good = ListOverlay();
    Lay("list", testing::CatalogueBytes("7", "Summer 2025", good), good.bytes);
    const testing::HandOverlay eight = ListOverlay("8");
    Lay("wrong", testing::CatalogueBytes("7", "Summer 2025", eight), eight.bytes);
    Lay("label", testing::CatalogueBytes("7", "Summer\r\n2025", good), good.bytes);
    Lay("nocat", "", good.bytes);
  }

  // A data directory holding a catalogue (when given) and KV7.OVL (when
  // given).
  static void Lay(const std::string& name, const std::string& catalogue,
                  const std::string& overlay) {
    const fs::path dir = fs::path(base_) / name;
    fs::create_directories(dir);
    if (!catalogue.empty()) WriteFile(dir / "KORMAN.REC", catalogue);
    if (!overlay.empty()) WriteFile(dir / "KV7.OVL", overlay);
  }

  // The directory as a host hands it to KvSetPath, and as DatabaseDir
  // then holds it: with a backslash added.
  static std::string Dir(const std::string& name) {
    return (fs::path(base_) / name).string();
  }
  static std::string DatabaseDir(const std::string& name) {
    return Dir(name) + "\\";
  }

  static std::string base_;
};
std::string LookupTable::base_;

std::string NotFound(const std::string& call) {
  return std::string(kTitle) + "A route for " + call +
         " was not found.\r\nPlease visit " + kWebAddress +
         " for possible updates...\r\n";
}

enum class Call { kMgr, kFull, kMgrWithFullInBuffer };

struct Row {
  const char* dir;
  const char* callsign;  // nullptr: a null pointer
  Call call;
  std::int32_t result;
  std::string answer;  // "@DIR@" stands for DatabaseDir
};

std::vector<Row> Rows() {
  const std::string t = kTitle;
  return {
      // Every marker, every rewrite.
      {"list", "AB1", Call::kMgr, -1, t + "Home Call\r\n"},
      {"list", "AB2", Call::kMgr, -1, t + "PIRATE named Brak.  Sorry about that!\r\n"},
      {"list", "AB3", Call::kMgr, 1, t + "VIA EA5: 97 or later CBA\r\n"},
      {"list", "AB3", Call::kFull, 1, t + "VIA EA5: 97 or later CBA\r\n"},
      {"list", "AB4", Call::kMgr, -1, t + "AB4\r\n"},
      {"list", "AB4", Call::kFull, 2, t + "AB4\r\nVIA W1AW\r\n"},
      {"list", "AB5", Call::kMgr, -1, t + "VIA K2AA\r\n"},
      {"list", "AB6", Call::kMgr, -1, t + "ASK AB6\r\n"},
      {"list", "AB7", Call::kMgr, -1, t + " AB7 is NOT via W1XX.\r\n"},
      {"list", "AB8AAAAAAAAAAAAA", Call::kMgr, -1, t + "Rec type unknown\r\n"},
      // Two and three lines, with continuation entries; " - " in an answer
      // of several lines is left alone.
      {"list", "K1A", Call::kMgr, 2, t + "ONE\r\nTWO\r\n"},
      {"list", "K1A", Call::kFull, 2, t + "ONE\r\nTWO\r\n"},
      {"list", "K2A", Call::kMgr, 3, t + "ONE\r\nTWO - X\r\n K2A: is NOT via DL1ZZ.\r\n"},
      {"list", "K2A", Call::kFull, 3, t + "ONE\r\nTWO - X\r\n K2A: is NOT via DL1ZZ.\r\n"},
      // " - " once and twice, inline and in a text block, in both modes.
      {"list", "N1", Call::kMgr, -1, t + "A\r\n"},
      {"list", "N1", Call::kFull, 2, t + "A\r\nB\r\n"},
      {"list", "N1", Call::kMgrWithFullInBuffer, 2, t + "A\r\nB\r\n"},
      {"list", "P1", Call::kMgr, -1, t + "PART ONE\r\n"},
      {"list", "P1", Call::kFull, 3, t + "PART ONE\r\nPART TWO\r\nPART THREE\r\n"},
      // The callsign as typed.
      {"list", "W1AW", Call::kMgr, -1, t + "VIA  K1ABC\r\n"},
      {"list", "  w1aw ", Call::kMgr, -1, t + "VIA  K1ABC\r\n"},
      {"list", "ab1", Call::kFull, -1, t + "Home Call\r\n"},
      {"list", "\tW1AW", Call::kMgr, 0, NotFound("\tW1AW")},
      {"list", "W1AW\t", Call::kMgr, 0, NotFound("W1AW\t")},
      {"list", "zz9zz", Call::kMgr, 0, NotFound("ZZ9ZZ")},
      {"list", "zz9zz", Call::kFull, 0, NotFound("ZZ9ZZ")},
      // Asked for by itself, a continuation is an entry like any other.
      {"list", "K1A:", Call::kMgr, -1, t + "TWO\r\n"},
      {"list", "   ", Call::kMgr, 303, "No Callsign Entered!\r\n"},
      {"list", "", Call::kFull, 303, "No Callsign Entered!\r\n"},
      {"list", nullptr, Call::kMgr, 303, "No Callsign Entered!\r\n"},
      // A label holding a line end counts as one more line.
      {"label", "AB1", Call::kMgr, 2,
       "Korva QSL Manager List, Issue 7, Summer\r\n2025\r\nHome Call\r\n"},
      {"label", "K2A", Call::kMgr, 4,
       "Korva QSL Manager List, Issue 7, Summer\r\n2025\r\n"
       "ONE\r\nTWO - X\r\n K2A: is NOT via DL1ZZ.\r\n"},
      // Failures, in their order.
      {"wrong", "AB1", Call::kMgr, 302, "@DIR@KV7.OVL missing or corrupt.\r\n"},
      {"wrong", "  ", Call::kMgr, 302, "@DIR@KV7.OVL missing or corrupt.\r\n"},
      {"nocat", "  ", Call::kMgr, 301, "KORVA DATABASE NOT FOUND: @DIR@KORMAN.REC"},
      {"nodir", "AB1", Call::kFull, 301, "KORVA DATABASE NOT FOUND: @DIR@KORMAN.REC"},
  };
}

std::string Substitute(std::string text, const std::string& dir) {
  const std::string mark = "@DIR@";
  const std::size_t at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), dir);
  return text;
}

struct Answer {
  std::int32_t result;
  std::string text;
  bool nul_then_guard;  // one NUL after the text, the buffer untouched after it
};

Answer Look(const char* callsign, Call call) {
  std::vector<char> buffer(8192, '\x5A');
  buffer[0] = '\0';
  if (call == Call::kMgrWithFullInBuffer) std::strcpy(buffer.data(), "FULL LOOKUP");
  Answer a;
  a.result = call == Call::kFull ? Korva().KvFindFull(callsign, buffer.data())
                                 : Korva().KvFindMgr(callsign, buffer.data());
  a.text = buffer.data();
  a.nul_then_guard = buffer[a.text.size() + 1] == '\x5A';
  return a;
}

TEST_F(LookupTable, EveryRow) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(std::string(row.dir) + ", callsign '" +
                 (row.callsign ? row.callsign : "(null)") + "', " +
                 (row.call == Call::kFull ? "KvFindFull" : "KvFindMgr"));
    Korva().KvSetPath(Dir(row.dir).c_str());
    const Answer a = Look(row.callsign, row.call);
    EXPECT_EQ(a.result, row.result);
    EXPECT_EQ(a.text, Substitute(row.answer, DatabaseDir(row.dir)));
    EXPECT_TRUE(a.nul_then_guard);
  }
}

// The same rows through a list: the same bytes and results, except that
// the failures the exports answer with 301 and 302 make the open fail, and
// the exports' "FULL LOOKUP" in the buffer is the full mode. The answer
// fits a buffer of exactly its length and a NUL, and a buffer one byte
// shorter gets nothing but a NUL in its first byte.
TEST_F(LookupTable, EveryRowThroughAList) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(std::string(row.dir) + ", callsign '" +
                 (row.callsign ? row.callsign : "(null)") + "', " +
                 (row.call == Call::kMgr ? "brief" : "full"));
    korva_list* list = nullptr;
    const int opened = korva_open(Dir(row.dir).c_str(), &list);
    if (row.result == 301 || row.result == 302) {
      EXPECT_EQ(opened, row.result == 301 ? KORVA_NOCATALOGUE : KORVA_BADOVERLAY);
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_EQ(opened, KORVA_OK);
    const int mode = row.call == Call::kMgr ? KORVA_BRIEF : KORVA_FULL;
    const std::string want = Substitute(row.answer, DatabaseDir(row.dir));

    std::vector<char> buffer(want.size() + 1 + 16, '\x5A');
    std::size_t length = 0;
    std::int32_t result = 0;
    EXPECT_EQ(korva_lookup(list, row.callsign, mode, buffer.data(), want.size() + 1,
                           &length, &result),
              KORVA_OK);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(length, want.size());
    EXPECT_EQ(std::string(buffer.data(), want.size()), want);
    EXPECT_EQ(buffer[want.size()], '\0');
    EXPECT_EQ(std::string(buffer.begin() + static_cast<long>(want.size()) + 1, buffer.end()),
              std::string(16, '\x5A'));

    std::fill(buffer.begin(), buffer.end(), '\x5A');
    length = 0;
    result = 0;
    EXPECT_EQ(korva_lookup(list, row.callsign, mode, buffer.data(), want.size(),
                           &length, &result),
              KORVA_TOOSMALL);
    EXPECT_EQ(length, want.size());
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(std::string(buffer.begin() + 1, buffer.end()),
              std::string(buffer.size() - 1, '\x5A'));
    korva_close(list);
  }
}

// A catalogue whose overlay is missing, in a directory that can be
// written: 302, and the lookup leaves an empty file of that name behind.
TEST_F(LookupTable, MissingOverlayIsCreatedEmpty) {
  const testing::HandOverlay good = ListOverlay();
  Lay("noovl", testing::CatalogueBytes("7", "Summer 2025", good), "");
  const fs::path overlay = fs::path(Dir("noovl")) / "KV7.OVL";
  ASSERT_FALSE(fs::exists(overlay));
  Korva().KvSetPath(Dir("noovl").c_str());
  const Answer a = Look("AB1", Call::kMgr);
  EXPECT_EQ(a.result, 302);
  EXPECT_EQ(a.text, DatabaseDir("noovl") + "KV7.OVL missing or corrupt.\r\n");
  ASSERT_TRUE(fs::exists(overlay));
  EXPECT_EQ(fs::file_size(overlay), 0u);
  // The empty file does not become a good overlay on the next lookup.
  EXPECT_EQ(Look("AB1", Call::kMgr).result, 302);
}

// Through a list the same directory gives a failed open, and no file.
TEST_F(LookupTable, AListCreatesNoMissingOverlay) {
  const testing::HandOverlay good = ListOverlay();
  Lay("noovl2", testing::CatalogueBytes("7", "Summer 2025", good), "");
  korva_list* list = reinterpret_cast<korva_list*>(&list);  // must become NULL
  EXPECT_EQ(korva_open(Dir("noovl2").c_str(), &list), KORVA_NOOVERLAY);
  EXPECT_EQ(list, nullptr);
  EXPECT_FALSE(fs::exists(fs::path(Dir("noovl2")) / "KV7.OVL"));
}

// After a lookup the process's current directory is the data directory.
TEST_F(LookupTable, CurrentDirectoryBecomesTheDataDirectory) {
  const fs::path before = fs::current_path();
  Korva().KvSetPath(Dir("list").c_str());
  Look("AB1", Call::kMgr);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), Dir("list")));
  fs::current_path(before);
}

// Through a list it never changes.
TEST_F(LookupTable, AListLeavesTheCurrentDirectoryAlone) {
  const fs::path before = fs::current_path();
  korva_list* list = nullptr;
  ASSERT_EQ(korva_open(Dir("list").c_str(), &list), KORVA_OK);
  char answer[256];
  std::int32_t result = 0;
  EXPECT_EQ(korva_lookup(list, "AB1", KORVA_BRIEF, answer, sizeof answer, nullptr,
                         &result),
            KORVA_OK);
  EXPECT_EQ(result, -1);
  korva_close(list);
  EXPECT_EQ(fs::current_path(), before);
}

}  // namespace
}  // namespace korva
