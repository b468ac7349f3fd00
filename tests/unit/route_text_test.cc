// SPDX-License-Identifier: MIT
#include "lookup/route_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "data/overlay_reader.h"
#include "tests/support/memory_platform.h"
#include "tests/support/hand_packed_overlay.h"
#include "tests/unit/open_overlay_fixture.h"

namespace korva {
namespace {

using testing::EntriesRead;
using testing::MemoryFileSystem;
using testing::MemoryPlatform;

using testing::kOverlay;

// Checks the lines ComposeRouteText writes for a callsign, over overlay images packed in memory. A
// test opens an image, sets query_call_, passes the found key and entry number, then compares the
// lines, the entry number left behind and, where it matters, the entries read. The overlay,
// buffers and recorded reads belong to the fixture, so an image has to be opened before the call.
class RouteTextTest : public testing::OpenOverlayTest {
 protected:
  void Open(const testing::HandOverlay& o) {
    OpenFile(o.bytes, o.entry_count, o.text_base, o.short_base);
  }
};

// Put after a marker, these point an entry at block 1 or 2: ">" takes a text block, "<", "?" and
// "@" a short one.
const std::string kBlock1 = testing::Digits(1);
const std::string kBlock2 = testing::Digits(2);

TEST_F(RouteTextTest, LinesOfAFoundCallsign) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::vector<std::string> texts;   // text blocks 1, 2, ...
    std::vector<std::string> shorts;  // short blocks 1, 2, ...
    std::int32_t found;               // the entry the search reported
    const char* lines;
    std::vector<std::int32_t> entries_read;
    // The first entry not shown, whether it was read and ended the scan or lies past the index.
    std::int32_t entry_after;
  };
  // In the second case the scan shows 19 to 21 and reads 22, K1B, only to learn that the callsign
  // has changed, so 22 is both the last read and entry_after. Where the index itself ends,
  // entry_after is still one past the last entry shown but was not read. In the negative case " -
  // DL1ABC" gets its entry's key in front, hence K1A: twice.
  const Case cases[] = {
      {"one entry, then another callsign",
       {"K1A=VIA W1AW", "K1B=X"}, {}, {}, 19,
       "VIA W1AW\r\n", {19, 20}, 20},
      {"two continuations, then another callsign: four entries read, once each",
       {"K1A=VIA W1AW", "K1A:=VIA K2B", "K1A:<" + kBlock1, "K1B=X"}, {}, {"BUREAU"}, 19,
       "VIA W1AW\r\nVIA K2B\r\nBUREAU\r\n", {19, 20, 21, 22}, 22},
      {"an equal key is shown too",
       {"K1A=ONE", "K1A=TWO", "K1AB=X"}, {}, {}, 19,
       "ONE\r\nTWO\r\n", {19, 20, 21}, 21},
      {"a key with two colons ends the scan",
       {"K1A=ONE", "K1A::=TWO"}, {}, {}, 19,
       "ONE\r\n", {19, 20}, 20},
      {"the last index entry: no read after it",
       {"K1B=X", "K1A=LAST"}, {}, {}, 20,
       "LAST\r\n", {20}, 21},
      {"text block, untrimmed 63 characters trimmed",
       {"K1A>" + kBlock2}, {"unused", "  via the bureau  "}, {}, 19,
       "via the bureau\r\n", {19}, 20},
      {"negative entries, the continuation with its colon",
       {"K1A@" + kBlock1, "K1A:@" + kBlock2}, {}, {"W1AW", " - DL1ABC"}, 19,
       " K1A is NOT via W1AW.\r\n K1A: is NOT via K1A: - DL1ABC.\r\n", {19, 20}, 21},
      {"question-mark entries read a short block like <",
       {"K1A?" + kBlock1}, {}, {"ASK"}, 19, "ASK\r\n", {19}, 20},
      {"no marker", {"K1AAAAAAAAAAAAAA"}, {}, {}, 19, "Rec type unknown\r\n", {19}, 20},
      {"inline text with the marker in place 16 is empty",
       {"K1AAAAAAAAAAAAA="}, {}, {}, 19, "\r\n", {19}, 20},
      {"a callsign ending in a colon: the same key again ends the scan",
       {"K1A:=ONE", "K1A:=TWO"}, {}, {}, 19, "ONE\r\n", {19, 20}, 20},
      {"a callsign ending in a colon: one colon more goes on",
       {"K1A:=ONE", "K1A::=TWO", "K1B=X"}, {}, {}, 19, "ONE\r\nTWO\r\n", {19, 20, 21}, 21},
      {"sixteen characters, no marker, the same key after",
       {"K1AAAAAAAAAAAAAA", "K1AAAAAAAAAAAAAA"}, {}, {}, 19,
       "Rec type unknown\r\nRec type unknown\r\n", {19, 20}, 21},
      {"fifteen characters, then the same and a colon in place 16",
       {"K1AAAAAAAAAAAAA=", "K1AAAAAAAAAAAAA:"}, {}, {}, 19,
       "\r\nRec type unknown\r\n", {19, 20}, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(testing::BuildOverlay("1", c.entries, c.texts, c.shorts));
    // The first packed entry is number 19, so found 20 picks the second element.
    const std::string& first = c.entries[c.found - 19];
    query_call_ = first.substr(0, first.find_first_of("<=>?@"));
    if (query_call_.size() > 16) query_call_.resize(16);
    std::int32_t entry = c.found;
    // Old contents show that the call replaces the string instead of appending to it.
    std::string lines = "stale";
    ComposeRouteText(overlay_, buffers_, query_call_, query_call_, entry, lines);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(EntriesRead(fs_.reads), c.entries_read);
    EXPECT_EQ(entry, c.entry_after);
  }
}

// The rewrites, one entry each, through inline and text-block entries
// (lower case only fits the 7-bit text blocks).
TEST_F(RouteTextTest, Rewrites) {
  struct Case {
    const char* text;
    const char* route;
  };
  // The year rewrite needs three characters before "CB)": the nearest two become the year, the
  // third is dropped even if it is no bracket. So three blanks give an empty front, ": ", two
  // blanks and " or later CBA". The H and PIRATE rewrites need the whole trimmed text to match.
  const Case cases[] = {
      {"H", "Home Call"},
      {"   H   ", "Home Call"},
      {"h", "h"},
      {"HH", "HH"},
      {" PIRATE ", "PIRATE named Brak.  Sorry about that!"},
      {"PIRATES", "PIRATES"},
      {"ABC(95CB)", "ABC: 95 or later CBA"},
      {"  ABC(95CB) tail", "ABC: 95 or later CBA"},       // trimmed after the cut
      {"W1(98CB) AND K2(99CB)", "W1: 98 or later CBA"},   // only the first
      {"X(01CB)", "X: 01 or later CBA"},
      {"(01CB)", ": 01 or later CBA"},                    // exactly three in front
      {"01CB)", "01CB)"},                                 // two in front: unchanged
      {" 1CB)", "1CB)"},                                  // a leading blank counts: two
      {"   CB)", ":    or later CBA"},                   // three blanks in front
      {"  1H", "1H"},
      {"CB) ONLY", "CB) ONLY"},
      {"(99cb)", "(99cb)"},                               // case-sensitive
      {"  - VIA W1AW ", "K1A - VIA W1AW"},
      {"-VIA", "-VIA"},
      {"VIA - W1AW", "VIA - W1AW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Open(testing::BuildOverlay("1", {"K1A>" + kBlock1}, {c.text}));
    query_call_ = "K1A";
    std::int32_t entry = 19;
    std::string lines;
    ComposeRouteText(overlay_, buffers_, query_call_, "K1A", entry, lines);
    EXPECT_EQ(lines, std::string(c.route) + "\r\n");
  }
}

TEST_F(RouteTextTest, NotFoundMessage) {
  Open(testing::BuildOverlay("1", {"K1A=X"}));
  query_call_ = "N0CALL";
  // Zero and negative numbers alike mean not found; INT_MIN is the lowest value the parameter can
  // hold.
  for (std::int32_t entry : {0, -1, INT_MIN}) {
    std::int32_t after = entry;
    std::string lines;
    // The key is empty, so the callsign in the message has to come from query_call_.
    ComposeRouteText(overlay_, buffers_, query_call_, "", after, lines);
    EXPECT_EQ(lines, std::string("A route for N0CALL was not found.\r\n"
                                 "Please visit ") +
                         PublisherWebAddress + " for possible updates...\r\n");
    EXPECT_EQ(after, entry);
    EXPECT_TRUE(fs_.reads.empty());
  }
}

// With no reads allowed, the mismatch has to show from the key and query_call_ alone; the old line
// is still cleared.
TEST_F(RouteTextTest, KeyOtherThanTheCallsignGivesNoLines) {
  Open(testing::BuildOverlay("1", {"K1A=X"}));
  query_call_ = "K1A";
  std::int32_t entry = 19;
  std::string lines = "stale";
  ComposeRouteText(overlay_, buffers_, query_call_, ">K1A", entry, lines);
  EXPECT_EQ(lines, "");
  EXPECT_EQ(entry, 19);
  EXPECT_TRUE(fs_.reads.empty());
}

// A catalogue that claims a million entries over a file holding one. With
// CharBase 33, zero bytes decode to sixteen "!", the very key of the found
// entry, so every entry past the end would continue it. The entry that
// straddles the end still counts (its bytes begin inside the file); the
// first one wholly past the end ends the scan unread.
TEST_F(RouteTextTest, ScanEndsAtTheEndOfTheFile) {
  const std::string call(16, '!');
  // Entry n starts at byte 13 * n, so 19 * 13 = 247 bytes come before entry 19.
  std::string bytes(247, '\0');
  bytes += testing::EntryBytes(call, 33);  // entry 19: no marker
  bytes += std::string(5, '\0');           // the first 5 bytes of entry 20
  // The file has 265 bytes: entry 20 starts at 260, inside it, and entry 21 at 273, past the end.
  // The claimed count can't stop the scan that early.
  OpenFile(bytes, 1000000, 0, 0, 33);
  query_call_ = call;
  std::int32_t entry = 19;
  std::string lines;
  ComposeRouteText(overlay_, buffers_, query_call_, call, entry, lines);
  // The second line is entry 20's: its missing bytes have to count as zeros for the key to match
  // again.
  EXPECT_EQ(lines, "Rec type unknown\r\nRec type unknown\r\n");
  EXPECT_EQ(EntriesRead(fs_.reads), (std::vector<std::int32_t>{19, 20}));
  EXPECT_EQ(entry, 21);
}

}  // namespace
}  // namespace korva
