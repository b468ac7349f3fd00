// SPDX-License-Identifier: MIT
#include "lookup/route_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/qso_period.h"

namespace korva {
namespace {

// Gives route lines to the decoder and compares each field of the resulting record with one worked
// out by hand. A line is decoded to a kind, a manager, a set of methods, a starting year, a dated
// period and the words left over. The later tests take the pieces one by one: the station's own
// callsign in front of a note, validity on a given day, the shape of a callsign, and the period
// phrase, which PeriodWords writes and SplitPeriodWords takes off again. Dates are ISO strings
// throughout, and an empty one means that side of the period is open.
const unsigned D = kMethodDirect;
const unsigned B = kMethodBureau;
const unsigned O = kMethodOqrs;
const unsigned L = kMethodLotw;
const unsigned E = kMethodEqsl;

// Turns a kind into a word so that a failed comparison prints "via" or "home" instead of a number.
// A new kind needs its case here, or it is shown as "?".
const char* KindName(RouteKind kind) {
  switch (kind) {
    case RouteKind::kVia: return "via";
    case RouteKind::kHome: return "home";
    case RouteKind::kNotVia: return "not-via";
    case RouteKind::kAddress: return "address";
    case RouteKind::kPirate: return "pirate";
    case RouteKind::kText: return "text";
  }
  return "?";
}

// Route lines as answers show them, the records worked out by hand.
TEST(RouteDecodingTest, LinesAsRealListsWriteThem) {
  struct Case {
    const char* line;
    RouteKind kind;
    // Filled for kVia, and for kNotVia when the line names a callsign; "is NOT via BUREAU" leaves
    // it empty and sets a method instead.
    const char* manager;
    // A set of bits joined with |, so "BURO/DIRECT" is B | D. A method that is ruled out does not
    // count: "direct only, no bureau" gives D alone, and "No QSL via buro; DIREKT" also gives D.
    unsigned methods;
    // Full year from a two-digit "or later" note, 0 when there is none: 95 becomes 1995 and 05
    // becomes 2005, while "9x" is no year and stays in the text.
    int since;
    // Set only when the whole period phrase is valid. An impossible day such as 2009-02-30, or an
    // end before the start, leaves both dates empty and the phrase in the text.
    const char* from;
    const char* until;
    // For kVia and kHome, the words left once the manager or "Home Call" is taken off; for kText
    // and kAddress, the whole line without its period phrase. A pirate line keeps none.
    const char* text;
  };
  const RouteKind via = RouteKind::kVia, home = RouteKind::kHome, notvia = RouteKind::kNotVia,
                  address = RouteKind::kAddress, pirate = RouteKind::kPirate,
                  text = RouteKind::kText;
  // The kind often hangs on small differences. "W1XYZ, P.O. Box 12, Springfield" is via, because a
  // callsign comes first, but "direct to P.O. Box 12, Springfield" is an address. "QSL via w1xyz"
  // stays text because callsigns must be in capitals, and "Direct to W1XYZ" stays text although
  // the method is still noted.
  const Case cases[] = {
      // A manager first on the line, alone or with words after it.
      {"QA5MGR", via, "QA5MGR", 0, 0, "", "", ""},
      {"W1XYZ", via, "W1XYZ", 0, 0, "", "", ""},
      {"VIA K1ABCDE", via, "K1ABCDE", 0, 0, "", "", ""},
      {"via EA5XX", via, "EA5XX", 0, 0, "", "", ""},
      {"QSL via 4U1UN direct", via, "4U1UN", D, 0, "", "", "direct"},
      {"QSL to DL1ABC", via, "DL1ABC", 0, 0, "", "", ""},
      {"MGR: JA1XYZ", via, "JA1XYZ", 0, 0, "", "", ""},
      {"W1XYZ, direct only", via, "W1XYZ", D, 0, "", "", "direct only"},
      {"W1XYZ - BURO/DIRECT", via, "W1XYZ", B | D, 0, "", "", "BURO/DIRECT"},
      {"M0OXO OQRS", via, "M0OXO", O, 0, "", "", "OQRS"},
      {"W1XYZ (direct only, no bureau)", via, "W1XYZ", D, 0, "", "", "(direct only, no bureau)"},
      {"KH6/K1ABC", via, "KH6/K1ABC", 0, 0, "", "", ""},
      {"K1ABC/P LoTW", via, "K1ABC/P", L, 0, "", "", "LoTW"},
      {"2E0ABC via bureau", via, "2E0ABC", B, 0, "", "", "via bureau"},
      {"W1XYZ, P.O. Box 12, Springfield", via, "W1XYZ", 0, 0, "", "", "P.O. Box 12, Springfield"},
      // Methods alone: text, with the methods named.
      {"Direct only", text, "", D, 0, "", "", "Direct only"},
      {"direct only", text, "", D, 0, "", "", "direct only"},
      {"via bureau", text, "", B, 0, "", "", "via bureau"},
      {"BURO/DIRECT", text, "", B | D, 0, "", "", "BURO/DIRECT"},
      {"LOTW", text, "", L, 0, "", "", "LOTW"},
      {"LoTW or eQSL", text, "", L | E, 0, "", "", "LoTW or eQSL"},
      {"e-QSL only", text, "", E, 0, "", "", "e-QSL only"},
      {"eQSL.cc", text, "", E, 0, "", "", "eQSL.cc"},
      {"ClubLog OQRS, no buro", text, "", O, 0, "", "", "ClubLog OQRS, no buro"},
      {"No QSL via buro; DIREKT", text, "", D, 0, "", "", "No QSL via buro; DIREKT"},
      {"Bureau", text, "", B, 0, "", "", "Bureau"},
      // Addresses.
      {"direct to P.O. Box 12, Springfield", address, "", D, 0, "", "", "direct to P.O. Box 12, Springfield"},
      {"Postfach 1155, 12345 Berlin", address, "", 0, 0, "", "", "Postfach 1155, 12345 Berlin"},
      {"Apartado 100, Madrid", address, "", 0, 0, "", "", "Apartado 100, Madrid"},
      {"CBA", address, "", 0, 0, "", "", "CBA"},
      // The composer's own forms.
      {"Home Call", home, "", 0, 0, "", "", ""},
      {"Home Call direct", home, "", D, 0, "", "", "direct"},
      {"HOMECALL", home, "", 0, 0, "", "", ""},
      {"PIRATE named Brak.  Sorry about that!", pirate, "", 0, 0, "", "", ""},
      {" K1ABC is NOT via BUREAU.", notvia, "", B, 0, "", "", "BUREAU"},
      {" K1ABC is NOT via W1XYZ.", notvia, "W1XYZ", 0, 0, "", "", ""},
      {" K1ABC: is NOT via QA9MGR.", notvia, "QA9MGR", 0, 0, "", "", ""},
      {"W1XYZ: 95 or later CBA", via, "W1XYZ", 0, 1995, "", "", ""},
      {"ABC: 05 or later CBA", address, "", 0, 2005, "", "", "ABC: 05 or later CBA"},
      {"W1XYZ: 9x or later CBA", via, "W1XYZ", 0, 0, "", "", "9x or later CBA"},
      // Dated routes, as the packer stores them.
      {"JN1RVS (QSOs from 2009-05-23)", via, "JN1RVS", 0, 0, "2009-05-23", "", ""},
      {"K1XYZ (QSOs until 2009-05-22)", via, "K1XYZ", 0, 0, "", "2009-05-22", ""},
      {"W2ABC direct (QSOs from 2001-01-01 to 2009-05-22)", via, "W2ABC", D, 0, "2001-01-01", "2009-05-22", "direct"},
      {"H (QSOs from 2010-01-01)", home, "", 0, 0, "2010-01-01", "", ""},
      {"LOTW only (QSOs until 2012-12-31)", text, "", L, 0, "", "2012-12-31", "LOTW only"},
      {"W1XYZ (QSOs from 2009-02-30)", via, "W1XYZ", 0, 0, "", "", "(QSOs from 2009-02-30)"},
      {"W1XYZ (QSOs from 2009-05-23 to 2001-01-01)", via, "W1XYZ", 0, 0, "", "", "(QSOs from 2009-05-23 to 2001-01-01)"},
      // Lines that must stay text: no callsign first, nothing guessed.
      {"See QRZ.com", text, "", 0, 0, "", "", "See QRZ.com"},
      {"QSL via w1xyz", text, "", 0, 0, "", "", "QSL via w1xyz"},
      {"Direct to W1XYZ", text, "", D, 0, "", "", "Direct to W1XYZ"},
      {"EA8 bureau", text, "", B, 0, "", "", "EA8 bureau"},
      {"IOTA EU-001", text, "", 0, 0, "", "", "IOTA EU-001"},
      {"2009 only", text, "", 0, 0, "", "", "2009 only"},
      {"24H contest", text, "", 0, 0, "", "", "24H contest"},
      {"PIRATES", text, "", 0, 0, "", "", "PIRATES"},
      {"A route for QA1XX was not found.", text, "", 0, 0, "", "", "A route for QA1XX was not found."},
      {"Rec type unknown", text, "", 0, 0, "", "", "Rec type unknown"},
      {"", text, "", 0, 0, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line \"") + c.line + "\"");
    const std::vector<DecodedRoute> routes = DecodeRouteLines({c.line});
    // Even an empty line gives one record, of kind kText. The assertion has to stop the test here,
    // since routes[0] is used next.
    ASSERT_EQ(routes.size(), 1u);
    const DecodedRoute& r = routes[0];
    EXPECT_STREQ(KindName(r.kind), KindName(c.kind));
    EXPECT_EQ(r.manager, c.manager);
    EXPECT_EQ(r.methods, c.methods);
    EXPECT_EQ(r.since, c.since);
    EXPECT_EQ(r.from, c.from);
    EXPECT_EQ(r.until, c.until);
    EXPECT_EQ(r.text, c.text);
  }
}

// A route "- note" is shown with the station's callsign in front; told
// the callsign, the decoder does not take it for a manager.
TEST(RouteDecodingTest, TheStationsOwnCallsignInFrontIsNoManager) {
  // The first two lines start with the station's own callsign, with and without a colon; the third
  // starts with another one. Told "K1ABC", the decoder drops the callsign and the dash from the
  // first two, but still takes W1XYZ for a manager.
  const std::vector<std::string> lines = {"K1ABC - direct only", "K1ABC: - LOTW", "W1XYZ - OQRS"};
  const std::vector<DecodedRoute> told = DecodeAnswerRoutes(lines, "K1ABC");
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0].kind, RouteKind::kText);
  EXPECT_EQ(told[0].text, "direct only");
  EXPECT_EQ(told[0].methods, D);
  EXPECT_EQ(told[1].kind, RouteKind::kText);
  EXPECT_EQ(told[1].text, "LOTW");
  EXPECT_EQ(told[2].kind, RouteKind::kVia);
  EXPECT_EQ(told[2].manager, "W1XYZ");
  // The same first line without the callsign told: K1ABC now counts as the manager.
  const std::vector<DecodedRoute> untold = DecodeRouteLines(lines);
  EXPECT_EQ(untold[0].kind, RouteKind::kVia);
  EXPECT_EQ(untold[0].manager, "K1ABC");
}

TEST(RouteDecodingTest, ValidOnTheDaysOfItsPeriod) {
  // Both dates are left empty, so the route holds on any day.
  DecodedRoute open;
  DecodedRoute from;
  from.from = "2009-05-23";
  DecodedRoute until;
  until.until = "2009-05-22";
  DecodedRoute both;
  both.from = "2001-01-01";
  both.until = "2009-05-22";
  struct Case {
    const DecodedRoute* route;
    const char* date;
    bool valid;
  } cases[] = {
      {&open, "1990-01-01", true},  {&from, "2009-05-22", false}, {&from, "2009-05-23", true},
      {&until, "2009-05-22", true}, {&until, "2009-05-23", false}, {&both, "2000-12-31", false},
      {&both, "2001-01-01", true},  {&both, "2009-05-22", true},  {&both, "2009-05-23", false},
  };
  // Both end days belong to the period: "until 2009-05-22" still holds on the 22nd and "from
  // 2009-05-23" already on the 23rd, so two such routes follow each other without a gap or a
  // shared day.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(RouteValidOn(*c.route, c.date), c.valid);
  }
}

TEST(RouteDecodingTest, CallsignShapes) {
  for (const char* yes : {"K1ABC", "4U1UN", "VP2E/W1AW", "OZ/DD5PX", "K1ABC/P", "2E0ABC", "9A1A",
                          "3DA0RU", "KH6/K1ABC", "K1ABC/4"})
    EXPECT_TRUE(LooksLikeCallsign(yes)) << yes;
  // LOTW, OQRS and QSL have no digit; W1, EA8 and E51 have no letter after theirs. A slash needs
  // something on both sides, so "K1ABC/" and "/K1ABC" fail where "K1ABC/P" passes.
  for (const char* no : {"", "LOTW", "OQRS", "W1", "EA8", "2009", "24H", "k1abc", "K1ABC/",
                         "/K1ABC", "K1A-BC", "P.O.", "QSL", "E51"})
    EXPECT_FALSE(LooksLikeCallsign(no)) << no;
}

TEST(QsoPeriodTest, DatesAndTheStoredWords) {
  // 2000 is a leap year because 400 divides it; 1900, in the list below, is not. Year 1 is
  // accepted and year 0 refused.
  for (const char* yes : {"2009-05-23", "2000-02-29", "2024-02-29", "0001-01-01", "9999-12-31"})
    EXPECT_TRUE(IsIsoDate(yes)) << yes;
  for (const char* no : {"1900-02-29", "2009-13-01", "2009-00-10", "2009-04-31", "2009-5-23",
                         "20090523", "0000-01-01", "2009-05-23 ", "2009/05/23"})
    EXPECT_FALSE(IsIsoDate(no)) << no;
  // The words begin with a blank, so they can be put straight behind a route.
  EXPECT_EQ(PeriodWords({"2009-05-23", ""}), " (QSOs from 2009-05-23)");
  EXPECT_EQ(PeriodWords({"", "2009-05-22"}), " (QSOs until 2009-05-22)");
  EXPECT_EQ(PeriodWords({"2001-01-01", "2009-05-22"}), " (QSOs from 2001-01-01 to 2009-05-22)");
  std::string_view route;
  QsoPeriod period;
  EXPECT_TRUE(SplitPeriodWords("JN1RVS (QSOs from 2009-05-23)", route, period));
  EXPECT_EQ(route, "JN1RVS");
  EXPECT_EQ(period.from, "2009-05-23");
  // Only the exact form: two blanks in front, or none, are not it.
  EXPECT_FALSE(SplitPeriodWords("JN1RVS  (QSOs from 2009-05-23)", route, period));
  // Refused in turn: no route in front of the phrase, a word other than "from" or "until", and an
  // end one day before the start.
  EXPECT_FALSE(SplitPeriodWords(" (QSOs from 2009-05-23)", route, period));
  EXPECT_FALSE(SplitPeriodWords("X (QSOs since 2009-05-23)", route, period));
  EXPECT_FALSE(SplitPeriodWords("X (QSOs from 2009-05-23 to 2009-05-22)", route, period));
}

}  // namespace
}  // namespace korva
