// SPDX-License-Identifier: MIT
// The ADIF rewrite, on small logs written out by hand: what changes, and
// that every other byte stays as it was.
#include "tools/korva/support/adif_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/adif_plain_reading.h"

namespace korva {
namespace tool {
namespace {

std::string Rewrite(const std::string& log_text, const std::vector<std::string>& via) {
  std::string out, error;
  // Record n's text is via[n]; a record past the end of `via` gets none.
  std::vector<std::string> texts{std::string()};
  std::vector<std::uint32_t> text_of_record;
  for (const std::string& text : via) {
    text_of_record.push_back(static_cast<std::uint32_t>(texts.size()));
    texts.push_back(text);
  }
  ByteSink to_text = [&out](const char* data, std::size_t size) {
    out.append(data, size);
    return true;
  };
  AdifIndex index;
  std::vector<std::size_t> unterminated;
  EXPECT_TRUE(IndexAdif(log_text, index, unterminated, error)) << error;
  EXPECT_TRUE(WriteWithQslVia(log_text, index, texts, text_of_record, to_text));
  return out;
}

// Every record of `text`, and the line of each (asked for as the walk
// goes, as the tool does).
std::vector<AdifRecord> Records(const std::string& text, std::size_t& header_end,
                                std::vector<std::size_t>* lines = nullptr) {
  AdifReader reader(text);
  std::vector<AdifRecord> records;
  AdifRecord record;
  while (reader.Next(record)) {
    records.push_back(record);
    if (lines) lines->push_back(reader.LineOf(record.start));
  }
  EXPECT_EQ("", reader.error());
  header_end = reader.header_end();
  return records;
}

TEST(AdifLogTest, SetsQslViaAndKeepsEveryOtherByte) {
  struct Case {
    const char* what;
    const char* log;
    std::vector<std::string> via;
    const char* expected;
  } cases[] = {
      {"header kept, field added before <EOR>",
       "Made by hand <adif_ver:5>3.1.4\r\n<EOH>\r\n<CALL:5>K1ABC <BAND:3>20m\r\n<EOR>\r\n",
       {"W1XYZ"},
       "Made by hand <adif_ver:5>3.1.4\r\n<EOH>\r\n<CALL:5>K1ABC <BAND:3>20m\r\n<QSL_VIA:5>W1XYZ <EOR>\r\n"},
      {"existing field of any case replaced, name and type kept",
       "<EOH><call:4>W9ZZ<Qsl_Via:6:S>OLDVIA<eor>",
       {"VIA BUREAU"},
       "<EOH><call:4>W9ZZ<Qsl_Via:10:S>VIA BUREAU<eor>"},
      {"lower-case log gets a lower-case tag",
       "<call:4>W9ZZ <eor>",
       {"K2QQ"},
       "<call:4>W9ZZ <qsl_via:4>K2QQ <eor>"},
      {"records without a route untouched, even with a QSL_VIA",
       "<CALL:3>X1X<QSL_VIA:2>ME<EOR>\n<CALL:3>Y2Y<EOR>\n<CALL:3>Z3Z<EOR>\n",
       {"", "", "VIA A"},
       "<CALL:3>X1X<QSL_VIA:2>ME<EOR>\n<CALL:3>Y2Y<EOR>\n<CALL:3>Z3Z<QSL_VIA:5>VIA A <EOR>\n"},
      {"data holding tags and a header-less log",
       "<COMMENT:12><EOR> <CALL><CALL:4>N0NE<EOR>",
       {"R"},
       "<COMMENT:12><EOR> <CALL><CALL:4>N0NE<QSL_VIA:1>R <EOR>"},
      {"free text with a stray < between fields",
       "<EOH>a < b <CALL:2>AB<EOR>",
       {"V"},
       "<EOH>a < b <CALL:2>AB<QSL_VIA:1>V <EOR>"},
      {"record without <EOR> at the end left as it is",
       "<CALL:2>AB<EOR><CALL:2>CD",
       {"V", "W"},
       "<CALL:2>AB<QSL_VIA:1>V <EOR><CALL:2>CD"},
      {"every QSL_VIA of a record gets the route, types kept",
       "<CALL:2>AB<QSL_VIA:1:S>X<BAND:3>20M<qsl_via:2>YY<EOR>",
       {"W3HNK"},
       "<CALL:2>AB<QSL_VIA:5:S>W3HNK<BAND:3>20M<qsl_via:5>W3HNK<EOR>"},
      {"an application's EOF tag and fields pass through",
       "<CALL:2>AB<APP_X_Y:3>a<b<EOR>\n<APP_X_EOF>\n",
       {"V"},
       "<CALL:2>AB<APP_X_Y:3>a<b<QSL_VIA:1>V <EOR>\n<APP_X_EOF>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, Rewrite(c.log, c.via));
  }
}

// A sink that refuses a piece stops the rewrite and is reported, whether
// it refuses the pieces held back before a large one, the large one
// handed on as it lies, or the last (three pieces in all here).
TEST(AdifLogTest, RefusedPieceIsReported) {
  const std::string text = "<CALL:2>AB<EOR>" + std::string(70000, 'x') + "<CALL:2>CD<EOR>";
  AdifIndex index;
  std::vector<std::size_t> unterminated;
  std::string error;
  ASSERT_TRUE(IndexAdif(text, index, unterminated, error)) << error;
  const std::vector<std::string> texts{std::string(), "V"};
  const std::vector<std::uint32_t> text_of_record(index.records.size(), 1);
  for (int refused = 1; refused <= 3; ++refused) {
    SCOPED_TRACE(refused);
    int pieces = 0;
    ByteSink sink = [&](const char*, std::size_t) { return ++pieces != refused; };
    EXPECT_FALSE(WriteWithQslVia(text, index, texts, text_of_record, sink));
  }
}

TEST(AdifLogTest, FindsHeaderRecordsAndFields) {
  const std::string text =
      "<ADIF_VER:5>3.1.4 <EOH>\n<call:5>K1ABC<Eor>\n<CALL:4>W1AW<QSL_VIA:3>ABC<EOR>\n";
  std::size_t header_end = 0;
  std::vector<std::size_t> lines;
  std::vector<AdifRecord> records = Records(text, header_end, &lines);
  EXPECT_EQ(text.find("\n<call"), header_end);
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(std::vector<std::size_t>({2, 3}), lines);
  EXPECT_EQ(text.find("<call:5>"), records[0].start);
  ASSERT_TRUE(records[0].has_call);
  EXPECT_EQ("K1ABC", FieldData(text, records[0].call));
  EXPECT_EQ("call", FieldName(text, records[0].call));
  EXPECT_TRUE(records[0].qsl_via.empty());
  ASSERT_EQ(1u, records[1].qsl_via.size());
  EXPECT_EQ("ABC", FieldData(text, records[1].qsl_via[0]));
}

// Lines are counted as the reader goes; LF, CR LF and a lone CR each end
// one. A header that holds a record's tags only after <EOR> is no header.
TEST(AdifLogTest, LinesOfRecordsWhateverTheLineEnds) {
  const struct {
    const char* what;
    std::string text;
    std::size_t header_end;
    std::vector<std::size_t> lines;
  } kCases[] = {
      {"LF", "h\n<EOH>\n<CALL:1>A<EOR>\n\n<CALL:1>B<EOR>", 7, {3, 5}},
      {"CR LF", "h\r\n<EOH>\r\n<CALL:1>A<EOR>\r\n\r\n<CALL:1>B<EOR>", 8, {3, 5}},
      {"CR", "h\r<EOH>\r<CALL:1>A<EOR>\r\r<CALL:1>B<EOR>", 7, {3, 5}},
      {"line ends inside data count", "<CALL:3>A\r\n<EOR><CALL:1>B<EOR>", 0, {1, 2}},
      {"no header: <EOR> before <EOH>", "<CALL:1>A<EOR>\n<EOH>\n<CALL:1>B<EOR>", 0, {1, 3}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::size_t header_end = 0;
    std::vector<std::size_t> lines;
    Records(c.text, header_end, &lines);
    EXPECT_EQ(c.header_end, header_end);
    EXPECT_EQ(c.lines, lines);
  }
}

// Runs of "<" with no tag, and tags with no ":", are free text; nothing in
// them ends the walk early or makes a record.
TEST(AdifLogTest, StrayBracketsAreFreeText) {
  std::string text = std::string(5000, '<') + "<CALL:1>A<EOR>" + std::string(5000, '<') +
                     "\n" + std::string(3000, 'x') + "<A><B>" + "<CALL:1>B<EOR>";
  std::size_t header_end = 0;
  std::vector<std::size_t> lines;
  std::vector<AdifRecord> records = Records(text, header_end, &lines);
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("A", FieldData(text, records[0].call));
  EXPECT_EQ("B", FieldData(text, records[1].call));
  EXPECT_EQ(std::vector<std::size_t>({1, 2}), lines);
  AdifIndex index;
  std::vector<std::size_t> unterminated;
  std::string error;
  EXPECT_TRUE(IndexAdif(std::string(800000, '<'), index, unterminated, error));
  EXPECT_EQ(0u, index.records.size());
}

// Random logs of pieces that make and break tags (lengths that fit, run
// over or are too long; names in both cases; stray "<", ">" and ":"; every
// kind of line end), walked by the reader and by the plain reading.
TEST(AdifLogTest, WalkAgreesWithAPlainReadingOfTheTagRules) {
  const std::string kPieces[] = {
      "<CALL:5>", "<call:2>", "<QSL_VIA:3>", "<qsl_via:1:S>", "<Qsl_Via:2:>", "<EOR>",
      "<eor>",    "<EOH>",    "<eoh>",       "<BAND:3>",      "<APP_X_EOF>",  "<NAME:0>",
      "<A:1:B:C>", "<CALL:>", "<CALL::S>",   "<:3>",          "<>",           "<CALL:1x>",
      "<CALL:0000000000001>", "<CALL:000000000001>", "<CALL:99999>", "<",
      ">",        ":",        "1",           "x",             " ",            "\r\n",
      "\n",       "\r",       "K1ABC",       "<CALL",         "<CALL:3",      "<CALL:3:",
      std::string("\0", 1),    std::string("<CA\0LL:1>", 9), std::string("<CALL:1:\0", 9),
  };
  std::mt19937 random(20261224);
  std::uniform_int_distribution<std::size_t> piece(0, sizeof kPieces / sizeof kPieces[0] - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::size_t pieces = 1 + random() % 40;
    for (std::size_t i = 0; i < pieces; ++i) text += kPieces[piece(random)];
    SCOPED_TRACE(text);
    ASSERT_EQ(PlainWalk(text), ReaderWalk(text));
  }
}

// NUL bytes are bytes like any other, in a tag's name or type, in data
// and in free text, and a log may end in the middle of a tag: worked out
// by hand, not by the plain reading.
TEST(AdifLogTest, NulBytesAndCutTags) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> calls;  // each record's CALL, "-" for none
    std::vector<std::string> names;  // each record's first QSL_VIA's name
  };
  const std::string nul(1, '\0');
  const std::vector<Case> cases = {
      {"NUL in a name makes another field", "<CA" + nul + "LL:1>A<CALL:1>B<EOR>", {"B"}, {""}},
      {"NUL in a QSL_VIA name", "<CALL:1>A<QSL" + nul + "_VIA:1>V<EOR>", {"A"}, {""}},
      {"NUL in a type indicator", "<CALL:1:" + nul + "S>A<QSL_VIA:1:" + nul + ">V<EOR>",
       {"A"}, {"QSL_VIA"}},
      {"NUL as data and as free text", nul + "<CALL:1>" + nul + "<EOR>" + nul + nul +
       "<call:1>B<eor>", {nul, "B"}, {"", ""}},
      {"NUL between the name and the ':'", "<CALL" + nul + ":1>A<EOR>", {"-"}, {""}},
      {"cut in a name", "<CALL:1>A<EOR><CAL", {"A"}, {""}},
      {"cut after a NUL in a name", "<CALL:1>A<EOR><CAL" + nul, {"A"}, {""}},
      {"cut in a type indicator", "<CALL:1>A<EOR><CALL:1:S", {"A"}, {""}},
      {"cut after a NUL in a type", "<CALL:1>A<EOR><CALL:1:" + nul, {"A"}, {""}},
      {"cut in the length", "<CALL:1>A<EOR><CALL:12", {"A"}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t header_end = 0;
    std::vector<AdifRecord> records = Records(c.text, header_end);
    ASSERT_EQ(c.calls.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(c.calls[i], records[i].has_call ? FieldData(c.text, records[i].call) : "-");
      EXPECT_EQ(c.names[i],
                records[i].qsl_via.empty() ? "" : FieldName(c.text, records[i].qsl_via[0]));
      EXPECT_TRUE(records[i].terminated);
    }
  }
}

// Lines asked for out of order are counted again from the start.
TEST(AdifLogTest, LineOfAnyOffsetInAnyOrder) {
  const std::string text = "a\nb\r\nc\rd\n\ne";
  AdifReader reader(text);
  for (std::size_t offset : {11, 0, 5, 4, 12, 2, 3, 7, 6, 9}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(PlainLineOf(text, offset), reader.LineOf(offset));
  }
  // Hand-counted: "e" (offset 11) lies on line 6; the LF of "\r\n" (4) on line 2.
  EXPECT_EQ(6u, reader.LineOf(11));
  EXPECT_EQ(2u, reader.LineOf(4));
}

TEST(AdifLogTest, RefusesFieldRunningPastTheEnd) {
  for (const char* text : {"<EOH>\n<CALL:5>K1AB", "<CALL:99>x<EOR>",
                           "<ADIF_VER:10>3.1\n<EOH>"}) {
    SCOPED_TRACE(text);
    AdifIndex index;
    std::vector<std::size_t> unterminated;
    std::string error;
    EXPECT_FALSE(IndexAdif(text, index, unterminated, error));
    EXPECT_NE(std::string::npos, error.find("runs past the end")) << error;
    EXPECT_EQ(0u, error.find("line ")) << error;
  }
}

}  // namespace
}  // namespace tool
}  // namespace korva
