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
  AdifLog log;
  std::string error;
  EXPECT_TRUE(ParseAdif(log_text, log, error)) << error;
  return SetQslVia(log_text, log, via);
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, Rewrite(c.log, c.via));
  }
}

TEST(AdifLogTest, FindsHeaderRecordsAndFields) {
  const std::string text =
      "<ADIF_VER:5>3.1.4 <EOH>\n<call:5>K1ABC<Eor>\n<CALL:4>W1AW<QSL_VIA:3>ABC<EOR>\n";
  AdifLog log;
  std::string error;
  ASSERT_TRUE(ParseAdif(text, log, error)) << error;
  EXPECT_EQ(text.find("\n<call"), log.header_end);
  ASSERT_EQ(2u, log.records.size());
  EXPECT_EQ(2u, log.records[0].line);
  EXPECT_EQ(3u, log.records[1].line);
  const AdifField* call = FindField(log.records[0], "CALL");
  ASSERT_NE(nullptr, call);
  EXPECT_EQ("K1ABC", FieldData(text, *call));
  EXPECT_EQ(nullptr, FindField(log.records[0], "QSL_VIA"));
  const AdifField* via = FindField(log.records[1], "qsl_via");
  ASSERT_NE(nullptr, via);
  EXPECT_EQ("ABC", FieldData(text, *via));
}

TEST(AdifLogTest, RefusesFieldRunningPastTheEnd) {
  for (const char* text : {"<EOH>\n<CALL:5>K1AB", "<CALL:99>x<EOR>",
                           "<ADIF_VER:10>3.1\n<EOH>"}) {
    SCOPED_TRACE(text);
    AdifLog log;
    std::string error;
    EXPECT_FALSE(ParseAdif(text, log, error));
    EXPECT_NE(std::string::npos, error.find("runs past the end")) << error;
    EXPECT_EQ(0u, error.find("line ")) << error;
  }
}

}  // namespace
}  // namespace tool
}  // namespace korva
