// The ADIF rewrite, on small logs written out by hand: what changes, and
// that every other byte stays as it was.
#include "tools/korva/adif_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva {
namespace tool {
namespace {

std::string Rewrite(const std::string& log_text, const std::vector<std::string>& via) {
  std::string out, error;
  auto via_of = [&via](std::size_t number, const AdifRecord&) {
    return number < via.size() ? via[number] : std::string();
  };
  ByteSink to_text = [&out](const char* data, std::size_t size) {
    out.append(data, size);
    return true;
  };
  EXPECT_TRUE(WriteWithQslVia(log_text, via_of, to_text, error)) << error;
  return out;
}

std::vector<AdifRecord> Records(const std::string& text, std::size_t& header_end) {
  AdifReader reader(text);
  std::vector<AdifRecord> records;
  AdifRecord record;
  while (reader.Next(record)) records.push_back(record);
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

TEST(AdifLogTest, FindsHeaderRecordsAndFields) {
  const std::string text =
      "<ADIF_VER:5>3.1.4 <EOH>\n<call:5>K1ABC<Eor>\n<CALL:4>W1AW<QSL_VIA:3>ABC<EOR>\n";
  std::size_t header_end = 0;
  std::vector<AdifRecord> records = Records(text, header_end);
  EXPECT_EQ(text.find("\n<call"), header_end);
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(2u, records[0].line);
  EXPECT_EQ(3u, records[1].line);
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
    std::vector<AdifRecord> records = Records(c.text, header_end);
    EXPECT_EQ(c.header_end, header_end);
    std::vector<std::size_t> lines;
    for (const AdifRecord& record : records) lines.push_back(record.line);
    EXPECT_EQ(c.lines, lines);
  }
}

// Runs of "<" with no tag, and tags with no ":", are free text; nothing in
// them ends the walk early or makes a record.
TEST(AdifLogTest, StrayBracketsAreFreeText) {
  std::string text = std::string(5000, '<') + "<CALL:1>A<EOR>" + std::string(5000, '<') +
                     "\n" + std::string(3000, 'x') + "<A><B>" + "<CALL:1>B<EOR>";
  std::size_t header_end = 0;
  std::vector<AdifRecord> records = Records(text, header_end);
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("A", FieldData(text, records[0].call));
  EXPECT_EQ("B", FieldData(text, records[1].call));
  EXPECT_EQ(2u, records[1].line);
  std::size_t count = 0;
  std::vector<std::size_t> unterminated;
  std::string error;
  EXPECT_TRUE(CheckAdif(std::string(800000, '<'), count, unterminated, error));
  EXPECT_EQ(0u, count);
}

TEST(AdifLogTest, RefusesFieldRunningPastTheEnd) {
  for (const char* text : {"<EOH>\n<CALL:5>K1AB", "<CALL:99>x<EOR>",
                           "<ADIF_VER:10>3.1\n<EOH>"}) {
    SCOPED_TRACE(text);
    std::size_t records = 0;
    std::vector<std::size_t> unterminated;
    std::string error;
    EXPECT_FALSE(CheckAdif(text, records, unterminated, error));
    EXPECT_NE(std::string::npos, error.find("runs past the end")) << error;
    EXPECT_EQ(0u, error.find("line ")) << error;
  }
}

}  // namespace
}  // namespace tool
}  // namespace korva
