// SPDX-License-Identifier: MIT
#include "lookup/lookup_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "api/library_instance.h"
#include "lookup/route_text.h"
#include "tests/support/memory_platform.h"
#include "tests/support/hand_packed_overlay.h"

namespace korva {
namespace {

using testing::MemoryFileSystem;
using testing::MemoryPlatform;

const char kDir[] = "C:\\LIST\\";
const char kCatalogue[] = "C:\\LIST\\KORMAN.REC";
const char kOverlay[] = "C:\\LIST\\KV7.OVL";
const char kTitle[] = "Korva QSL Manager List, Issue 7, May\r\n";

const std::string kBlock1 = testing::Digits(1);
const std::string kBlock2 = testing::Digits(2);

// Issue 7, keyed in order.
testing::HandOverlay ListOverlay(const std::string& issue = "7",
                                 const std::string& field15 = "32") {
  return testing::BuildOverlay(
      issue,
      {
          "DL1A=VIA DK2B",          // 19  one inline line
          "G4X>" + kBlock1,         // 20  text block, no " - "
          "J1>" + kBlock2,          // 21  text block with two " - "
          "K1A=ONE",                // 22  three lines
          "K1A:=TWO",               // 23
          "K1A:=THREE",             // 24
          "N1=A - B",               // 25  one " - "
          "P1=A - B - C",           // 26  two " - "
          "W1AW=H",                 // 27
      },
      {"VIA G3ABC", "PART ONE - PART TWO - PART THREE"}, {}, field15);
}

class DriverTest : public ::testing::Test {
 protected:
  DriverTest() : platform_(fs_) {
    ResetLibraryState();
    Install(ListOverlay());
    Library.DatabaseDir = kDir;
  }
  ~DriverTest() override { ResetLibraryState(); }

  void Install(const testing::HandOverlay& o, const std::string& label = "May") {
    fs_.files[kCatalogue] = testing::CatalogueBytes("7", label, o);
    fs_.files[kOverlay] = o.bytes;
  }

  struct Outcome {
    std::int32_t result;
    std::string answer;
  };
  // One lookup into a buffer that starts with `buffer_text`.
  Outcome Run(const char* call, const std::string& buffer_text = "",
              bool full = false) {
    std::vector<char> buffer(4096, '\x5A');
    std::memcpy(buffer.data(), buffer_text.c_str(), buffer_text.size() + 1);
    Outcome out;
    out.result = full ? LookUpCallsignFull(Library, call, buffer.data())
                      : LookUpCallsign(Library, call, buffer.data());
    out.answer = buffer.data();
    EXPECT_EQ(fs_.open_files, 0) << "a file was left open";
    EXPECT_EQ(Library.Overlay.File, kNoFile);
    return out;
  }

  MemoryFileSystem fs_;
  MemoryPlatform platform_;
};

std::string NotFound(const std::string& call) {
  return "A route for " + call + " was not found.\r\nPlease visit " +
         PublisherWebAddress + " for possible updates...\r\n";
}

TEST_F(DriverTest, AnswersInBothModes) {
  struct Case {
    const char* call;
    std::int32_t brief_result;
    const char* brief_lines;
    std::int32_t full_result;
    const char* full_lines;
  };
  const Case cases[] = {
      {"DL1A", -1, "VIA DK2B\r\n", -1, "VIA DK2B\r\n"},
      {"G4X", 1, "VIA G3ABC\r\n", 1, "VIA G3ABC\r\n"},
      {"J1", -1, "PART ONE\r\n", 3, "PART ONE\r\nPART TWO\r\nPART THREE\r\n"},
      {"K1A", 3, "ONE\r\nTWO\r\nTHREE\r\n", 3, "ONE\r\nTWO\r\nTHREE\r\n"},
      {"N1", -1, "A\r\n", 2, "A\r\nB\r\n"},
      {"P1", -1, "A\r\n", 3, "A\r\nB\r\nC\r\n"},
      {"W1AW", -1, "Home Call\r\n", -1, "Home Call\r\n"},
      {" w1aw  ", -1, "Home Call\r\n", -1, "Home Call\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Outcome brief = Run(c.call);
    EXPECT_EQ(brief.result, c.brief_result);
    EXPECT_EQ(brief.answer, std::string(kTitle) + c.brief_lines);
    Outcome full = Run(c.call, "", true);
    EXPECT_EQ(full.result, c.full_result);
    EXPECT_EQ(full.answer, std::string(kTitle) + c.full_lines);
  }
}

TEST_F(DriverTest, NotFoundAndTheCallsignAsShown) {
  struct Case {
    const char* call;
    std::string shown;
  };
  const Case cases[] = {
      {"N0CALL", "N0CALL"},
      {"  n0call ", "N0CALL"},
      {"\tW1AW", "\tW1AW"},  // a TAB is not trimmed, so W1AW is not found
      {"W1AW\t", "W1AW\t"},
      // Code page 437 letters a-, o-, u-umlaut, e-acute, n-tilde, a-ring,
      // c-cedilla become capitals; a capital and other bytes stay.
      {"\x84\x94\x81\x82\xA4\x86\x87\x8E\xE1", "\x8E\x99\x9A\x90\xA5\x8F\x80\x8E\xE1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    for (bool full : {false, true}) {
      Outcome out = Run(c.call, "", full);
      EXPECT_EQ(out.result, 0);
      EXPECT_EQ(out.answer, kTitle + NotFound(c.shown));
    }
  }
}

// Full mode is asked for by the buffer's first eleven bytes, exactly.
TEST_F(DriverTest, ModeFromTheBuffer) {
  struct Case {
    std::string buffer;
    bool full;
  };
  const Case cases[] = {
      {"FULL LOOKUP", true},
      {"FULL LOOKUP and more", true},
      {std::string("FULL LOOKU\0P", 12), false},
      {"full lookup", false},
      {"FULL LOOKU", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer);
    std::vector<char> buffer(4096, '\0');
    std::memcpy(buffer.data(), c.buffer.data(), c.buffer.size());
    EXPECT_EQ(LookUpCallsign(Library, "P1", buffer.data()), c.full ? 3 : -1);
  }
}

TEST_F(DriverTest, FailuresInOrder) {
  struct Case {
    const char* name;
    bool catalogue;
    std::string catalogue_bytes;  // when not the good one
    bool overlay;
    std::string overlay_issue;
    const char* call;
    std::int32_t result;
    std::string answer;
  };
  const std::string no_db = "KORVA DATABASE NOT FOUND: C:\\LIST\\KORMAN.REC";
  const std::string bad = "C:\\LIST\\KV7.OVL missing or corrupt.\r\n";
  const Case cases[] = {
      {"no catalogue, blank callsign", false, "", true, "7", "  ", 301, no_db},
      {"39-byte catalogue", true, "7,May,0,9,1,1,0" + std::string(24, ' '), true, "7", "K1A", 301, no_db},
      {"no overlay, blank callsign", true, "", false, "7", "", 302, bad},
      {"overlay of another issue", true, "", true, "8", "K1A", 302, bad},
      {"issue compared exactly", true, "", true, "07", "K1A", 302, bad},
      {"blank callsign", true, "", true, "7", "   ", 303, "No Callsign Entered!\r\n"},
      {"null callsign", true, "", true, "7", nullptr, 303, "No Callsign Entered!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs_.files.clear();
    const testing::HandOverlay o = ListOverlay(c.overlay_issue);
    Install(o);
    if (!c.catalogue_bytes.empty()) fs_.files[kCatalogue] = c.catalogue_bytes;
    if (!c.catalogue) fs_.files.erase(kCatalogue);
    if (!c.overlay) fs_.files.erase(kOverlay);
    Outcome out = Run(c.call);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.answer, c.answer);
    if (!c.overlay) {
      // The open creates the missing overlay, empty, and leaves it there.
      ASSERT_EQ(fs_.files.count(kOverlay), 1u);
      EXPECT_EQ(fs_.files[kOverlay], "");
    }
    if (!c.catalogue) {
      EXPECT_EQ(fs_.files.count(kOverlay) ? 1 : 0, 1) << "overlay untouched";
    }
  }
}

TEST_F(DriverTest, OverlayHeldElsewhereIs302WithoutReading) {
  fs_.locked.push_back(kOverlay);
  Outcome out = Run("K1A");
  EXPECT_EQ(out.result, 302);
  EXPECT_EQ(out.answer, "C:\\LIST\\KV7.OVL missing or corrupt.\r\n");
  EXPECT_TRUE(fs_.reads.empty());
}

TEST_F(DriverTest, EmptyDatabaseDirIsTheHostProgramsDirectory) {
  fs_.files["C:\\HAM\\LOG\\KORMAN.REC"] = fs_.files[kCatalogue];
  fs_.files["C:\\HAM\\LOG\\KV7.OVL"] = fs_.files[kOverlay];
  fs_.host_path = "C:\\HAM\\LOG\\LOGGER.EXE";
  Library.DatabaseDir.clear();
  Outcome out = Run("W1AW");
  EXPECT_EQ(out.result, -1);
  EXPECT_EQ(Library.DatabaseDir, "C:\\HAM\\LOG\\");
  EXPECT_EQ(fs_.current_dir, "C:\\HAM\\LOG\\");

  // A host path without a backslash leaves DatabaseDir empty: the bare
  // names in the current directory are used.
  ResetLibraryState();
  fs_.host_path = "LOGGER.EXE";
  fs_.files["KORMAN.REC"] = fs_.files[kCatalogue];
  fs_.files["KV7.OVL"] = fs_.files[kOverlay];
  out = Run("W1AW");
  EXPECT_EQ(out.result, -1);
  EXPECT_EQ(Library.DatabaseDir, "");
}

TEST_F(DriverTest, CurrentDirectoryIsDatabaseDir) {
  fs_.files.erase(kCatalogue);
  Run("K1A");
  EXPECT_EQ(fs_.current_dir, kDir);
}

TEST_F(DriverTest, CharBaseFromHeaderField15) {
  struct Case {
    const char* field15;
    std::int32_t char_base;
  };
  const Case cases[] = {
      {"32", 32}, {" \t\n32", 32}, {"3.2E1", 32}, {"&H20", 32}, {"x32", 0}, {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field15);
    Install(ListOverlay("7", c.field15));
    Library.Overlay.CharBase = -99;
    Run("K1A");
    EXPECT_EQ(Library.Overlay.CharBase, c.char_base);
  }
}

// A label holding CR LF adds a line end, and so one to the count.
TEST_F(DriverTest, LabelWithALineEndCounts) {
  Install(ListOverlay(), "May\r\n2025");
  const std::string title = "Korva QSL Manager List, Issue 7, May\r\n2025\r\n";
  Outcome one = Run("W1AW");
  EXPECT_EQ(one.result, 2);
  EXPECT_EQ(one.answer, title + "Home Call\r\n");
  EXPECT_EQ(Run("K1A").result, 4);
  EXPECT_EQ(Run("N0CALL").result, 0);
}

// The " - " rule looks at the route lines only: a label holding " - " (and
// a line end) is shown whole, and the lines after it are cut or split as
// they would be after any title.
TEST_F(DriverTest, DashInTheLabelIsKept) {
  struct Case {
    const char* label;
    const char* call;
    bool full;
    std::int32_t result;
    const char* lines;
  } cases[] = {
      {"May - June", "W1AW", false, -1, "Home Call\r\n"},
      {"May - June", "N1", false, -1, "A\r\n"},
      {"May - June", "N1", true, 2, "A\r\nB\r\n"},
      {"May - June", "K1A", false, 3, "ONE\r\nTWO\r\nTHREE\r\n"},
      // Title "..., May - June\r\nX\r\n": two line ends before the lines.
      {"May - June\r\nX", "N1", false, 2, "A\r\n"},
      {"May - June\r\nX", "N1", true, 3, "A\r\nB\r\n"},
      {"May - June\r\nX", "DL1A", true, 2, "VIA DK2B\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.call + (c.full ? " full" : " brief"));
    Install(ListOverlay(), c.label);
    const Outcome got = Run(c.call, "", c.full);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.answer,
              std::string("Korva QSL Manager List, Issue 7, ") + c.label + "\r\n" + c.lines);
  }
}

// One buffer for both arguments: the callsign is copied before anything is
// written, also the "FULL LOOKUP" of a full lookup.
TEST_F(DriverTest, CallsignInTheAnswerBuffer) {
  for (bool full : {false, true}) {
    std::vector<char> buffer(4096, '\0');
    std::strcpy(buffer.data(), "p1");
    const std::int32_t result = full ? LookUpCallsignFull(Library, buffer.data(), buffer.data())
                                     : LookUpCallsign(Library, buffer.data(), buffer.data());
    EXPECT_EQ(result, full ? 3 : -1);
  }
}

// What each call leaves behind for the next.
TEST_F(DriverTest, StateAcrossCalls) {
  Run("k1a");
  EXPECT_EQ(Library.IssueText, "7");
  EXPECT_EQ(Library.QueryCall, "K1A");
  EXPECT_EQ(Library.Overlay.CharBase, 32);
  EXPECT_EQ(Library.Overlay.EntryCount, 9);
  EXPECT_EQ(Library.Overlay.Header[1], "HAND");
  EXPECT_TRUE(Library.OverlayHeaderCreated);

  // 301: nothing past the catalogue is touched.
  fs_.files.erase(kCatalogue);
  EXPECT_EQ(Run("w1aw").result, 301);
  EXPECT_EQ(Library.QueryCall, "K1A");
  EXPECT_EQ(Library.Overlay.EntryCount, 9);

  // 302 for another issue: the catalogue's values and the issue text are
  // new, the character base and the callsign are not.
  testing::HandOverlay eight = ListOverlay("8");
  eight.entry_count = 4;
  fs_.files[kCatalogue] = testing::CatalogueBytes("7", "May", eight);
  fs_.files[kOverlay] = eight.bytes;
  Library.IssueText = "old";
  Library.Overlay.CharBase = 99;
  EXPECT_EQ(Run("w1aw").result, 302);
  EXPECT_EQ(Library.Overlay.EntryCount, 4);
  EXPECT_EQ(Library.IssueText, "7");
  EXPECT_EQ(Library.Overlay.CharBase, 99);
  EXPECT_EQ(Library.QueryCall, "K1A");
  EXPECT_EQ(Library.Overlay.Header[2], "8");

  // A header with only its first two fields leaves fields 3 to 18 of the
  // earlier header in place: the driver never recreates the header, and
  // the earlier field 15 gives the character base.
  Library.Overlay.Header[17] = "kept";
  Install(ListOverlay());
  std::string two_fields = std::string("NEW") + '\0' + "7" + '\0';
  two_fields.resize(64, 'X');  // no further NUL
  testing::PutBytes(fs_.files[kOverlay], 0, testing::SevenBitBlock(two_fields));
  EXPECT_EQ(Run("W1AW").result, -1);
  EXPECT_EQ(Library.Overlay.Header[1], "NEW");
  EXPECT_EQ(Library.Overlay.Header[15], "32");
  EXPECT_EQ(Library.Overlay.Header[17], "kept");

  // 303 sets the callsign to the empty one it got.
  EXPECT_EQ(Run("  ").result, 303);
  EXPECT_EQ(Library.QueryCall, "");
}

// The readers keep what the last catalogue and header gave and put it back
// when the same bytes come again; files replaced under the same names
// between lookups (at the same size or another, the catalogue locked in
// between) must still be read as they now are. Each lookup runs on the
// state the lookups before it left, and on a copy of that state without
// what the readers keep: the two must answer alike, read alike and leave
// the same state, and a few figures are also worked out by hand.
TEST_F(DriverTest, FilesReplacedUnderTheSameNames) {
  // A catalogue with HeaderLast 1, and an overlay whose header is blocks 0
  // and 1: field 1 fills block 0, field 2 onwards lie in block 1.
  auto catalogue_with_two_header_blocks = [](const testing::HandOverlay& o) {
    return "7\r\n\"May\"\r\n1\r\n" + std::to_string(o.entry_count) + "\r\n" +
           std::to_string(o.text_base) + "\r\n" + std::to_string(o.short_base) +
           "\r\n0\r\n" + std::string(40, ' ') + "\r\n";
  };
  auto two_header_blocks = [](const std::string& field15) {
    std::string bytes = ListOverlay().bytes;
    std::string first(63, 'H');
    first += '\0';
    std::string second = std::string("7") + '\0' + std::string(12, '\0') + field15 + '\0';
    second.resize(64, '\0');
    testing::PutBytes(bytes, 0, testing::SevenBitBlock(first));
    testing::PutBytes(bytes, 56, testing::SevenBitBlock(second));
    return bytes;
  };
  std::string two_fields_only = ListOverlay().bytes;
  {
    std::string text = std::string("NEW") + '\0' + "7" + '\0';
    text.resize(64, 'X');  // no further NUL
    testing::PutBytes(two_fields_only, 0, testing::SevenBitBlock(text));
  }
  testing::HandOverlay five = ListOverlay();
  five.entry_count = 5;
  const std::string list = ListOverlay().bytes;
  const std::string catalogue = testing::CatalogueBytes("7", "May", ListOverlay());

  struct Step {
    const char* what;
    std::string catalogue;  // "" for the catalogue locked
    std::string overlay;
    const char* call;
    std::int32_t result;
    const char* label;      // the title's label, or nullptr
    const char* field1;     // header field 1 afterwards
    const char* field15;    // header field 15 afterwards
    std::int32_t char_base;
  } steps[] = {
      {"first", catalogue, list, "K1A", 3, "May", "HAND", "32", 32},
      {"the same files again", catalogue, list, "K1A", 3, "May", "HAND", "32", 32},
      {"label of the same length", testing::CatalogueBytes("7", "Jun", ListOverlay()), list,
       "K1A", 3, "Jun", "HAND", "32", 32},
      {"entry count of the same length", testing::CatalogueBytes("7", "May", five), list,
       "K1A", 2, "May", "HAND", "32", 32},
      {"the first catalogue again", catalogue, list, "K1A", 3, "May", "HAND", "32", 32},
      {"catalogue locked", "", list, "K1A", 301, nullptr, "HAND", "32", 32},
      {"after the lock", catalogue, list, "W1AW", -1, "May", "HAND", "32", 32},
      {"overlay of another issue, same size", catalogue, ListOverlay("8").bytes, "K1A", 302,
       nullptr, "HAND", "32", 32},
      {"the first overlay again", catalogue, list, "K1A", 3, "May", "HAND", "32", 32},
      {"field 15 other, same size", catalogue, ListOverlay("7", "33").bytes, "K1A", 0, "May",
       "HAND", "33", 33},
      {"two fields only, same size", catalogue, two_fields_only, "W1AW", 0, "May", "NEW", "33",
       33},
      {"the first overlay after the short header", catalogue, list, "W1AW", -1, "May", "HAND",
       "32", 32},
      {"header of two blocks", catalogue_with_two_header_blocks(ListOverlay()),
       two_header_blocks("32"), "K1A", 3, "May", nullptr, "32", 32},
      {"the second block other", catalogue_with_two_header_blocks(ListOverlay()),
       two_header_blocks("33"), "K1A", 0, "May", nullptr, "33", 33},
      {"the second block as it was", catalogue_with_two_header_blocks(ListOverlay()),
       two_header_blocks("32"), "K1A", 3, "May", nullptr, "32", 32},
      // Block 0 alone completes field 1 only: field 2 and the rest are the
      // earlier header's, which match.
      {"one block read of the same file", catalogue, two_header_blocks("32"), "K1A", 3,
       "May", nullptr, "32", 32},
      {"the first files at last", catalogue, list, "K1A", 3, "May", "HAND", "32", 32},
  };
  LibraryState state;
  state.DatabaseDir = kDir;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    fs_.files[kOverlay] = step.overlay;
    fs_.locked.clear();
    if (step.catalogue.empty())
      fs_.locked.push_back(kCatalogue);
    else
      fs_.files[kCatalogue] = step.catalogue;

    LibraryState forgetful = state;
    forgetful.LastCatalogue = CatalogueReading();
    forgetful.LastHeader = HeaderReading();
    std::vector<char> buffer(4096, '\x5A');
    fs_.reads.clear();
    const std::int32_t forgetful_result = LookUpCallsign(forgetful, step.call, buffer.data());
    const std::string forgetful_answer = buffer.data();
    const std::vector<std::int32_t> forgetful_reads = testing::EntriesRead(fs_.reads);
    const std::size_t forgetful_read_count = fs_.reads.size();

    buffer.assign(4096, '\x5A');
    fs_.reads.clear();
    const std::int32_t result = LookUpCallsign(state, step.call, buffer.data());
    const std::string answer = buffer.data();
    EXPECT_EQ(fs_.open_files, 0);

    EXPECT_EQ(result, step.result);
    EXPECT_EQ(result, forgetful_result);
    EXPECT_EQ(answer, forgetful_answer);
    if (step.label) {
      EXPECT_EQ(answer.substr(0, answer.find("\r\n")),
                std::string("Korva QSL Manager List, Issue 7, ") + step.label);
    }
    EXPECT_EQ(testing::EntriesRead(fs_.reads), forgetful_reads);
    EXPECT_EQ(fs_.reads.size(), forgetful_read_count);
    if (step.field1) {
      EXPECT_EQ(state.Overlay.Header[1], step.field1);
    }
    EXPECT_EQ(state.Overlay.Header[15], step.field15);
    EXPECT_EQ(state.Overlay.CharBase, step.char_base);

    for (int j = 1; j <= 18; ++j)
      EXPECT_EQ(state.Overlay.Header[j], forgetful.Overlay.Header[j]) << "field " << j;
    EXPECT_EQ(0, std::memcmp(state.Buffers.EntryBuf, forgetful.Buffers.EntryBuf, 13));
    EXPECT_EQ(0, std::memcmp(state.Buffers.BlockBuf, forgetful.Buffers.BlockBuf, 56));
    EXPECT_EQ(0, std::memcmp(state.Buffers.ShortBuf, forgetful.Buffers.ShortBuf, 9));
    EXPECT_EQ(state.Overlay.CharBase, forgetful.Overlay.CharBase);
    EXPECT_EQ(state.Overlay.EntryCount, forgetful.Overlay.EntryCount);
    EXPECT_EQ(state.Overlay.TextBase, forgetful.Overlay.TextBase);
    EXPECT_EQ(state.Overlay.ShortBase, forgetful.Overlay.ShortBase);
    EXPECT_EQ(state.Overlay.HeaderBase, forgetful.Overlay.HeaderBase);
    EXPECT_EQ(state.Buffers.LastMarker, forgetful.Buffers.LastMarker);
    EXPECT_EQ(state.IssueText, forgetful.IssueText);
    EXPECT_EQ(state.QueryCall, forgetful.QueryCall);
  }
}

// The composer starts from the entry the search found without reading it
// again: each entry is read once, and the answer is the same.
TEST_F(DriverTest, FoundEntryIsReadOnce) {
  fs_.reads.clear();
  EXPECT_EQ(Run("K1A").answer, std::string(kTitle) + "ONE\r\nTWO\r\nTHREE\r\n");
  // Probes 23, 20 and 22 (found), then the continuations and the entry
  // that ends them.
  EXPECT_EQ(testing::EntriesRead(fs_.reads),
            (std::vector<std::int32_t>{23, 20, 22, 23, 24, 25}));
  EXPECT_EQ(Library.Buffers.LastMarker, "=");
  EXPECT_EQ(Library.Buffers.FoundInEntryBuf, 0);

  // Not found: the search's last entry gives LastMarker, and the next
  // lookup of a found callsign still reads its entries afresh.
  EXPECT_EQ(Run("K1B").result, 0);
  EXPECT_EQ(Library.Buffers.LastMarker, "=");
  fs_.reads.clear();
  EXPECT_EQ(Run("G4X").result, 1);
  EXPECT_EQ(testing::EntriesRead(fs_.reads), (std::vector<std::int32_t>{23, 20, 21}));
  EXPECT_EQ(Library.Buffers.LastMarker, ">");
}

// The answer is written whole with one NUL after it and nothing beyond.
TEST_F(DriverTest, AnswerEndsWithOneNul) {
  std::vector<char> buffer(4096, '\x5A');
  buffer[0] = '\0';
  LookUpCallsign(Library, "K1A", buffer.data());
  const std::string expected = std::string(kTitle) + "ONE\r\nTWO\r\nTHREE\r\n";
  EXPECT_EQ(std::string(buffer.data()), expected);
  EXPECT_EQ(buffer[expected.size() + 1], '\x5A');
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// Running out of memory while a data file is read (a huge label or header
// in a 32-bit host) is stood in for by a backend whose reads throw. The
// lookup must answer as for a file that cannot be read, leave no file open
// and throw nothing at the host.
const Platform* g_reading = nullptr;
std::size_t ThrowingReadNext(FileHandle, void*, std::size_t) {
  throw std::bad_alloc();
}
void ThrowingReadAt(FileHandle, std::int64_t, void*, std::size_t) {
  throw std::bad_alloc();
}

TEST_F(DriverTest, OutOfMemoryWhileReadingIsAnUnreadableFile) {
  const struct {
    bool catalogue;  // the catalogue's read fails, else the overlay's
    std::int32_t result;
    std::string answer;
  } kCases[] = {
      {true, 301, std::string("KORVA DATABASE NOT FOUND: ") + kCatalogue},
      {false, 302, std::string(kOverlay) + " missing or corrupt.\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.catalogue ? "catalogue" : "overlay");
    g_reading = &Os();
    Platform failing = *g_reading;
    if (c.catalogue)
      failing.ReadNext = ThrowingReadNext;
    else
      failing.ReadAt = ThrowingReadAt;
    SetPlatformForTesting(&failing);
    char answer[512] = "";
    std::int32_t result = 0;
    EXPECT_NO_THROW(result = LookUpCallsign(Library, "K1A", answer));
    SetPlatformForTesting(g_reading);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::string(answer), c.answer);
    EXPECT_EQ(fs_.open_files, 0);
    EXPECT_EQ(Library.Overlay.File, kNoFile);
  }
}

}  // namespace
}  // namespace korva
