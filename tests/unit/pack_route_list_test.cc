// SPDX-License-Identifier: MIT
// Reading route lists, and the lists the packer refuses, with the line and
// the reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/overlay_builder.h"
#include "pack/list_rules.h"
#include "pack/packer.h"
#include "pack/route_list.h"
#include "pack/route_table.h"
#include "tests/support/route_tables.h"

namespace korva {
namespace {

using pack::RouteTable;

TEST(PackRouteList, SettingsRoutesCommentsAndLineEnds) {
  const std::string text =
      "# a comment\r\n"
      "\r\n"
      "  Issue:  123 \r\n"
      "LABEL: March 2024, second edition\n"
      "charbase: 31\n"
      "k1abc\tW1XYZ  via   bureau  \n"
      "   # indented comment\n"
      "K1ABC   @   BUREAU\n"
      "DL1ABC #1 manager\n"
      "K1ABC @BUREAU2";  // no line end at the end
  RouteTable list;
  std::vector<std::string> errors;
  ASSERT_TRUE(pack::ParseRouteTable(std::string(text), "list.txt", list, errors)) << errors[0];
  EXPECT_EQ(list.issue, 123);
  EXPECT_EQ(list.label, "March 2024, second edition");
  EXPECT_EQ(list.char_base, 31);
  struct Want {
    const char* callsign;
    const char* text;
    bool not_via;
    int line;
  } want[] = {
      {"k1abc", "W1XYZ  via   bureau", false, 6},  // upper-cased when packed
      {"K1ABC", "BUREAU", true, 8},
      {"DL1ABC", "#1 manager", false, 9},
      {"K1ABC", "BUREAU2", true, 10},
  };
  ASSERT_EQ(list.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(list.Callsign(k), want[k].callsign);
    EXPECT_EQ(list.Text(k), want[k].text);
    EXPECT_EQ(list.NotVia(k), want[k].not_via);
    EXPECT_EQ(list.Line(k), want[k].line);
  }

  // Defaults and an empty label.
  ASSERT_TRUE(pack::ParseRouteTable(std::string("issue: 0\nlabel:\n"), "l", list, errors));
  EXPECT_EQ(list.issue, 0);
  EXPECT_EQ(list.label, "");
  EXPECT_EQ(list.char_base, 32);
  EXPECT_TRUE(list.empty());
}

TEST(PackRouteList, RefusedListsNameTheLineAndTheReason) {
  const std::string head = "issue: 7\nlabel: May\n";  // lines 1 and 2
  struct Case {
    std::string text;
    const char* where;   // "list.txt:N:" or "list.txt:"
    const char* reason;  // part of the message
  } cases[] = {
      // Well-formedness.
      {"label: May\n", "list.txt:", "no 'issue:' line"},
      {"issue: 7\n", "list.txt:", "no 'label:' line"},
      {"issue: 7\nissue: 8\nlabel: x\n", "list.txt:2:", "given again (first on line 1)"},
      {"issue: 12a\nlabel: x\n", "list.txt:1:", "is not a whole number"},
      {"issue: -7\nlabel: x\n", "list.txt:1:", "is not a whole number"},
      {"issue: 2147483648\nlabel: x\n", "list.txt:1:", "is not a whole number"},
      {head + "charbase: 0\n", "list.txt:3:", "from 1 to 57"},
      {head + "charbase: 58\n", "list.txt:3:", "from 1 to 57"},
      {"issue: 7\nlabel: \"May\"\n", "list.txt:2:", "double quote"},
      {"issue: 7\nlabel: May\tJune\n", "list.txt:2:", "control character"},
      // A label is text of the answers as a route is: an accented letter is
      // refused with the plain text to write, in UTF-8 ("M\xC3\xA4rz", U+00E4)
      // and in a one-byte code page alike.
      {"issue: 7\nlabel: M\xC3\xA4rz\n", "list.txt:2:", "(U+00E4)"},
      {"issue: 7\nlabel: M\xC3\xA4rz\n", "list.txt:2:", "write 'Marz' instead"},
      {"issue: 7\nlabel: \xC4pril\n", "list.txt:2:", "byte 0xC4, not UTF-8"},
      {head + "colour: red\n", "list.txt:3:", "unknown setting 'colour:'"},
      {head + "K1A: W1XYZ\n", "list.txt:3:", "a callsign cannot hold ':'"},
      {head + "K1ABC\n", "list.txt:3:", "has no route"},
      {head + "K1ABC   @  \n", "list.txt:3:", "no route after '@'"},
      // Callsigns.
      {head + "K1<A W1XYZ\n", "list.txt:3:", "a marker character"},
      {head + "K1@A W1XYZ\n", "list.txt:3:", "a marker character"},
      {head + "K1\xC4 W1XYZ\n", "list.txt:3:", "byte 0xC4"},
      {head + "K1`A W1XYZ\n", "list.txt:3:", "which a key cannot hold"},
      {head + "VP2E/W1ABC/QRP1 X\n", "list.txt:3:", "has 15 characters"},
      {head + "VP2E/W1ABC/QR XYZ\n", "list.txt:3:", "does not fit in the entry itself"},
      {head + "VP2E/W1ABC/QR direct only\n", "list.txt:3:",
       "too many for an entry with a block"},
      // Routes.
      {head + "K1ABC " + std::string(64, 'x') + "\n", "list.txt:3:", "at most 63"},
      {head + "K1ABC " + std::string(62, 'x') + "y\n", "list.txt:3:", "must be below '@'"},
      {head + "K1ABC caf\xE9\n", "list.txt:3:", "byte 0xE9"},
      {head + "K1ABC a\tb\n", "list.txt:3:", "byte 0x09"},
      {head + "K1ABC @ W1XYZ/ABCDEFG\n", "list.txt:3:", "a short block holds at most 12"},
      {head + "K1ABC @ bure\xC3\xA4u\n", "list.txt:3:",
       "NOT-via route 'bure\\xC3\\xA4u' holds '\xC3\xA4' (U+00E4); the data files hold only "
       "printable ASCII (blank to '~'): write 'bureau' instead"},
      {head + "VP2E/W1ABC/QR @ X\n", "list.txt:3:", "a NOT-via entry holds at most 12"},
      // With a base above 32 there is no blank to pad a short block with.
      {head + "charbase: 40\nK1A @ W1XYZ\n", "list.txt:4:", "no blank to pad"},
      // The lowest character of the alphabet is kept for filler keys.
      {head + "charbase: 48\nK10A W1XYZ\n", "list.txt:4:", "lowest character"},
  };
  for (const Case& c : cases) {
    RouteTable list;
    std::vector<std::string> errors;
    pack::PackedFiles files;
    bool ok = pack::ParseRouteTable(std::string(c.text), "list.txt", list, errors) &&
              testing::BuildDataFilesOf(list, "list.txt", files, errors);
    EXPECT_FALSE(ok) << c.text;
    ASSERT_FALSE(errors.empty()) << c.text;
    const std::string& message = errors[0];
    EXPECT_EQ(message.compare(0, std::string(c.where).size(), c.where), 0)
        << c.text << " -> " << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.text << " -> " << message;
    if (!ok) {
      EXPECT_TRUE(files.overlay.empty() && files.catalogue.empty()) << c.text;
    }
  }
}

TEST(PackRouteList, EveryProblemIsReportedNotJustTheFirst) {
  const std::string text =
      "issue: 7\nlabel: May\n"
      "K1<A W1XYZ\n"
      "K1ABC " + std::string(70, 'x') + "\n"
      "G4X ok\n"
      "K1ABC @ BUREAU/DIRECT/LOTW\n";
  RouteTable list;
  std::vector<std::string> errors;
  ASSERT_TRUE(pack::ParseRouteTable(std::string(text), "l.txt", list, errors));
  pack::PackedFiles files;
  EXPECT_FALSE(testing::BuildDataFilesOf(list, "l.txt", files, errors));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].substr(0, 8), "l.txt:3:");
  EXPECT_EQ(errors[1].substr(0, 8), "l.txt:4:");
  EXPECT_EQ(errors[2].substr(0, 8), "l.txt:6:");
}

TEST(PackRouteList, WhatAPublisherWritesIsRead) {
  // An editor's byte-order mark, CR-only line ends and NOT-via routes in
  // lower case: read as meant, the NOT-via routes upper-cased since a
  // short block holds no lower case with the base 32.
  const std::string text =
      "\xEF\xBB\xBFissue: 5\rlabel: x\r"
      "K1ABC @ bureau\rK1ABC @ LoTW\rK1ABC direct only\rk1abc @ direct\r";
  RouteTable list;
  std::vector<std::string> errors;
  ASSERT_TRUE(pack::ParseRouteTable(std::string(text), "l.txt", list, errors)) << errors[0];
  EXPECT_EQ(list.issue, 5);
  EXPECT_EQ(list.label, "x");
  ASSERT_EQ(list.size(), 4u);
  const char* const want[] = {"BUREAU", "LOTW", "direct only", "DIRECT"};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(list.Text(k), want[k]);
    EXPECT_EQ(list.Line(k), static_cast<int>(k) + 3);
  }
  pack::PackedFiles files;
  EXPECT_TRUE(testing::BuildDataFilesOf(list, "l.txt", files, errors)) << errors[0];

  // A mark anywhere else is not skipped; CR LF is one line end.
  ASSERT_TRUE(pack::ParseRouteTable(std::string("issue: 5\r\nlabel: x\r\n\r\nK1A W1X\r\n"),
                                    "l", list, errors));
  EXPECT_EQ(list.Line(0), 4);
  EXPECT_FALSE(
      pack::ParseRouteTable(std::string("issue: 5\n\xEF\xBB\xBFlabel: x\n"), "l", list, errors));
}

TEST(PackRouteList, TheCompactFormKeepsEveryRouteWhateverItsSizes) {
  // Sizes past the small fields (a callsign of 255 bytes or more, a text of
  // 65535 or more) are kept aside; kept, reordered and dropped routes keep
  // their own parts.
  const struct {
    std::string callsign, text;
    bool not_via;
    int line;
  } rows[] = {{"K1A", "W1X", false, 3},
              {std::string(255, 'C'), "SHORT", true, 4},
              {"K2B", std::string(65535, 't'), false, 5},
              {std::string(300, 'D'), std::string(70000, 'u'), true, 6},
              {"", "", false, 0},
              {"K3C", std::string(65534, 'v'), false, 8}};
  const std::size_t count = sizeof rows / sizeof rows[0];
  RouteTable table;
  table.issue = 3;
  table.label = "sizes";
  for (const auto& row : rows) table.AddCopy(row.callsign, row.text, row.not_via, row.line);
  ASSERT_EQ(table.size(), count);
  for (std::size_t k = 0; k < count; ++k) {
    EXPECT_EQ(std::string(table.Callsign(k)), rows[k].callsign) << k;
    EXPECT_EQ(std::string(table.Text(k)), rows[k].text) << k;
    EXPECT_EQ(table.NotVia(k), rows[k].not_via) << k;
    EXPECT_EQ(table.Line(k), rows[k].line) << k;
  }
  // Laid out anew as a list made in memory holds them, the same routes.
  const RouteTable copy = testing::AppendedCopy(table);
  ASSERT_EQ(copy.size(), count);
  for (std::size_t k = 0; k < count; ++k) {
    EXPECT_EQ(std::string(copy.Callsign(k)), rows[k].callsign) << k;
    EXPECT_EQ(std::string(copy.Text(k)), rows[k].text) << k;
    EXPECT_EQ(copy.NotVia(k), rows[k].not_via) << k;
    EXPECT_EQ(copy.Line(k), rows[k].line) << k;
  }
  EXPECT_EQ(copy.issue, 3);
  EXPECT_EQ(copy.label, "sizes");

  table.Reorder({3, 0, 5, 1, 4, 2});
  table.KeepOnly({true, false, true, true, false, true});
  const std::size_t want[] = {3, 5, 1, 2};
  ASSERT_EQ(table.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    const auto& row = rows[want[k]];
    EXPECT_EQ(std::string(table.Callsign(k)), row.callsign) << k;
    EXPECT_EQ(std::string(table.Text(k)), row.text) << k;
    EXPECT_EQ(table.NotVia(k), row.not_via) << k;
    EXPECT_EQ(table.Line(k), row.line) << k;
  }
}

TEST(PackRouteList, ARouteIsFoundAfterAnyRunOfBlanksBetweenItsCallsignAndText) {
  // A parsed route's text is found by how far it lies past its callsign's
  // end: one byte for that in the record, runs of 255 bytes or more kept
  // aside. Runs around that size, with tabs and a NOT-via mark, each read
  // back as given, before and after the routes are put in another order
  // (which lays their bytes out anew, callsign and text side by side).
  const struct {
    std::size_t blanks;  // between the callsign and the route (or its "@")
    bool not_via;
    const char* callsign;
    const char* text;
  } rows[] = {{1, false, "K1A", "W1X"},     {1, true, "K2B", "BUREAU"},
              {253, false, "K3C", "W3X"},   {254, true, "K4D", "W4X"},
              {255, false, "K5E", "W5X"},   {256, true, "K6F", "LOTW"},
              {1000, false, "K7G", "VIA W7X, DIRECT"}, {3, false, "K8H", "- OQRS"}};
  std::string text = "issue: 2\nlabel: gaps\n";
  for (const auto& row : rows)
    text += std::string(row.callsign) + std::string(row.blanks - 1, ' ') + "\t" +
            (row.not_via ? "@\t " : "") + row.text + "\n";
  pack::RouteTable table;
  std::vector<std::string> errors;
  ASSERT_TRUE(pack::ParseRouteTable(std::string(text), "l.txt", table, errors)) << errors[0];
  const std::size_t count = sizeof rows / sizeof rows[0];
  ASSERT_EQ(table.size(), count);
  std::vector<std::uint32_t> order;
  for (std::size_t k = 0; k < count; ++k) order.push_back(static_cast<std::uint32_t>(count - 1 - k));
  for (int reordered = 0; reordered < 2; ++reordered) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t row = reordered ? count - 1 - k : k;
      const std::string what = std::to_string(rows[row].blanks) + " blanks, reordered " +
                               std::to_string(reordered);
      EXPECT_EQ(std::string(table.Callsign(k)), rows[row].callsign) << what;
      EXPECT_EQ(std::string(table.Text(k)), rows[row].text) << what;
      EXPECT_EQ(table.NotVia(k), rows[row].not_via) << what;
      EXPECT_EQ(table.Line(k), static_cast<int>(row) + 3) << what;
    }
    if (!reordered) table.Reorder(order);
  }

  // Packed, the list gives the same files as its in-memory form (each
  // route's parts appended anew).
  RouteTable list;
  ASSERT_TRUE(pack::ParseRouteTable(std::string(text), "l.txt", list, errors)) << errors[0];
  pack::PackedFiles kept, given_up;
  ASSERT_TRUE(testing::BuildDataFilesOf(testing::AppendedCopy(list), "l.txt", kept, errors))
      << errors[0];
  ASSERT_TRUE(pack::ParseRouteTable(std::string(text), "l.txt", table, errors)) << errors[0];
  // The same routes where they lie in the text, without lines: packed in
  // place, their bytes laid out anew since blanks part each callsign from
  // its text.
  pack::RouteTable in_place;
  in_place.issue = table.issue;
  in_place.label = table.label;
  in_place.SetBytes(std::string(table.Bytes()));
  for (std::size_t k = 0; k < table.size(); ++k)
    in_place.Add(table.CallsignAt(k), table.Callsign(k).size(), table.TextAt(k),
                 table.Text(k).size(), table.NotVia(k), 0);
  pack::PackedFiles packed_in_place;
  ASSERT_TRUE(pack::BuildDataFiles(std::move(table), "l.txt", given_up, errors)) << errors[0];
  ASSERT_TRUE(pack::BuildDataFiles(std::move(in_place), "l.txt", packed_in_place, errors))
      << errors[0];
  EXPECT_EQ(given_up.catalogue, kept.catalogue);
  EXPECT_TRUE(given_up.overlay == kept.overlay);
  EXPECT_EQ(given_up.routes, static_cast<std::int64_t>(count));
  EXPECT_EQ(packed_in_place.catalogue, kept.catalogue);
  EXPECT_TRUE(packed_in_place.overlay == kept.overlay);
}

TEST(PackRouteList, ARouteGivenTwiceIsKeptOnceWithAWarning) {
  RouteTable list;
  std::vector<std::string> errors;
  ASSERT_TRUE(pack::ParseRouteTable(
      "issue: 5\nlabel: x\nK1ABC W1X\nK1ABC @ BUREAU\nk1abc W1X\nK1ABC @ bureau\nK1ABC w1x\n",
      "l.txt", list, errors));
  ASSERT_EQ(list.size(), 3u);  // "w1x" differs from "W1X": route texts keep their case
  ASSERT_EQ(list.warnings.size(), 2u);
  EXPECT_EQ(list.warnings[0], "l.txt:5: route 'W1X' of 'k1abc' repeats line 3; kept once");
  EXPECT_EQ(list.warnings[1], "l.txt:6: route '@ BUREAU' of 'K1ABC' repeats line 4; kept once");
}

TEST(PackRouteList, EveryErrorInOneRunInLineOrderWithTheTextShownSafely) {
  const std::string head = "issue: 7\nlabel: May\n";  // lines 1 and 2
  const std::string long_line = std::string(100000, 'X');
  std::string many;
  for (int k = 0; k < 101; ++k) many += "K2M W" + std::to_string(k) + "\n";
  struct Case {
    std::string text;
    std::vector<std::string> want;  // the start of each message, in order
  } cases[] = {
      // Parse errors (a callsign without its route) and packing errors
      // (callsign characters, an accented letter) in one run, by line.
      {head + "K9Z/P Jiří Novák\nK1ABC,  W1X\nK1ABC\nW1AW R\xE9union\n",
       {"l.txt:3: route 'Ji\\xC5\\x99\\xC3\\xAD Nov\\xC3\\xA1k' holds '\xC5\x99' (U+0159); the data "
        "files hold only printable ASCII (blank to '~'): write 'Jiri Novak' instead",
        "l.txt:4: callsign 'K1ABC,' holds ',', which no callsign holds (callsigns are letters "
        "A to Z, digits and '/')",
        "l.txt:5: callsign 'K1ABC' has no route after it",
        "l.txt:6: route 'R\\xE9union' holds byte 0xE9, not UTF-8 (an accented letter in "
        "Latin-1); the data files hold only printable ASCII (blank to '~'): write 'Reunion' "
        "instead"}},
      // A NUL does not cut the message short, and a long text is cut.
      {head + "K1A" + std::string(1, '\0') + "B W1X\n", {"l.txt:3: callsign 'K1A\\x00B' holds byte 0x00"}},
      {head + "K1A " + long_line + "\n",
       {"l.txt:3: route '" + std::string(60, 'X') + "'... (100000 characters in all) has 100000 characters"}},
      {"issue: 7\nlabel: " + long_line + "\n",
       {"l.txt:2: the label '" + std::string(60, 'X') + "'... (100000 characters in all) has "
        "100000 characters; at most 80"}},
      // Routes of one callsign up to what one answer can show.
      {head + many, {"l.txt:103: callsign 'K2M' has 101 routes; an answer shows at most 100"}},
  };
  const std::string dir = (std::filesystem::temp_directory_path() / "korva-never-written").string();
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(pack::PackRouteListText(c.text, "l.txt", dir, errors));
    ASSERT_EQ(errors.size(), c.want.size()) << (errors.empty() ? "" : errors[0]);
    for (std::size_t k = 0; k < errors.size(); ++k) {
      EXPECT_EQ(errors[k].compare(0, c.want[k].size(), c.want[k]), 0) << errors[k];
      EXPECT_LT(errors[k].size(), 400u);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(PackRouteList, BlockNumbersReachExactlyThreeBase64Digits) {
  // Distinct 12-character routes after a 6-character callsign go to short
  // blocks; 262144 of them fit, one more does not.
  auto list_of = [](int count) {
    RouteTable list;
    list.issue = 1;
    list.label = "many";
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int k = 0; k < count; ++k) {
      std::string route = "VIA ";
      for (int n = k, d = 0; d < 8; ++d, n /= 36) route += digits[n % 36];
      // 64 routes a callsign, within the limit of one answer.
      std::string call = "KA";
      for (int n = k / 64, d = 0; d < 4; ++d, n /= 36) call += digits[n % 36];
      list.AddCopy(call, route, false, 0);
    }
    return list;
  };
  pack::PackedFiles files;
  std::vector<std::string> errors;
  EXPECT_TRUE(pack::BuildDataFiles(list_of(262144), "many", files, errors));
  EXPECT_EQ(files.short_blocks, 262144);
  errors.clear();
  EXPECT_FALSE(pack::BuildDataFiles(list_of(262145), "many", files, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("262145 different short blocks"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace korva
