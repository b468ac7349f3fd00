// SPDX-License-Identifier: MIT
// The parts of korva harvest: the manager forms of spot comments and
// QSL_VIA fields (each form of docs/harvest.md), spot lines and their
// dates, the piecewise ADIF reader against every piece size, the
// decision between managers, and the diff of list lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/korva/support/adif_stream.h"
#include "tools/korva/support/harvest_dates.h"
#include "tools/korva/support/harvest_routes.h"
#include "tools/korva/support/harvest_table.h"
#include "tools/korva/support/line_diff.h"
#include "tools/korva/support/line_stream.h"
#include "tools/korva/support/manager_phrases.h"
#include "tools/korva/support/spot_line.h"

namespace korva {
namespace tool {
namespace {

// One row of the two form tests. The expected manager is compared only when found is kManager, so
// the "" in the other rows is a filler and demands nothing of the string handed back.
struct FormCase {
  const char* text;
  ManagerFound found;
  const char* manager;
};

// A bare "QSL JN1RVS" gives kNone, while a colon, "via" or "mgr" before the callsign makes it a
// manager. A phrase naming something else does not spoil a later one: "via LoTW or via W3HNK"
// gives W3HNK. The same manager named twice is still one manager, but two different ones are
// kAmbiguous.
TEST(HarvestForms, EveryCommentFormOfTheTable) {
  const FormCase cases[] = {
      {"QSL via JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"QSL VIA JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"qsl via jn1rvs", ManagerFound::kManager, "JN1RVS"},
      {"QSL via: JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"via JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"via: JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"VIA:JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"QSL: JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"QSL:JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"QSL : JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"mgr JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"MGR: JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"mgr. JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"MGR:JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"QSL mgr JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"QSL manager JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"manager: JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"CW up 2 QSL via JN1RVS direct", ManagerFound::kManager, "JN1RVS"},
      {"QSL via JN1RVS, OQRS", ManagerFound::kManager, "JN1RVS"},
      {"(QSL via JN1RVS)", ManagerFound::kManager, "JN1RVS"},
      {"QSL via M0OXO/OQRS", ManagerFound::kManager, "M0OXO"},
      {"QSL via EA5GL/P", ManagerFound::kManager, "EA5GL/P"},
      {"via LoTW or via W3HNK", ManagerFound::kManager, "W3HNK"},
      {"via W3HNK and QSL: W3HNK", ManagerFound::kManager, "W3HNK"},
      // No manager's callsign: never guessed.
      {"QSL via LoTW", ManagerFound::kNotCallsign, ""},
      {"QSL via home call", ManagerFound::kNotCallsign, ""},
      {"QSL via H/c", ManagerFound::kNotCallsign, ""},
      {"via 14025.0", ManagerFound::kNotCallsign, ""},
      {"QSL JN1RVS", ManagerFound::kNone, ""},
      {"CQ up 2", ManagerFound::kNone, ""},
      {"", ManagerFound::kNone, ""},
      {"VIAJN1RVS", ManagerFound::kNone, ""},
      {"via M0OXO or via G3XYZ", ManagerFound::kAmbiguous, ""},
  };
  for (const FormCase& c : cases) {
    // Set anew for each row, so a manager left over from the row before cannot pass the check; "?"
    // equals no expected manager.
    std::string manager = "?";
    EXPECT_EQ(ManagerInComment(c.text, manager), c.found) << c.text;
    if (c.found == ManagerFound::kManager) {
      EXPECT_EQ(manager, c.manager) << c.text;
    }
  }
}

// A QSL_VIA field is read differently from a comment: a bare callsign is enough here. "QSL N7XYZ"
// is kNotCallsign, where the like comment gives kNone. "JN1RVS or K1XYZ" is kNotCallsign too, and
// two callsigns count as ambiguous only when each has its own "via".
TEST(HarvestForms, QslViaFields) {
  const FormCase cases[] = {
      {"JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {" jn1rvs ", ManagerFound::kManager, "JN1RVS"},
      {"JN1RVS direct", ManagerFound::kManager, "JN1RVS"},
      {"JN1RVS (OQRS)", ManagerFound::kManager, "JN1RVS"},
      {"via JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"QSL via JN1RVS", ManagerFound::kManager, "JN1RVS"},
      {"LoTW", ManagerFound::kNotCallsign, ""},
      {"Buro", ManagerFound::kNotCallsign, ""},
      {"QSL N7XYZ", ManagerFound::kNotCallsign, ""},
      {"JN1RVS or K1XYZ", ManagerFound::kNotCallsign, ""},
      {"via K1XYZ or via JN1RVS", ManagerFound::kAmbiguous, ""},
  };
  for (const FormCase& c : cases) {
    std::string manager;
    EXPECT_EQ(ManagerInQslVia(c.text, manager), c.found) << c.text;
    if (c.found == ManagerFound::kManager) {
      EXPECT_EQ(manager, c.manager) << c.text;
    }
  }
}

TEST(HarvestForms, ManagerCallsigns) {
  // A prefix before the slash, a suffix after it and a leading digit are all accepted.
  for (const char* yes : {"JN1RVS", "4U1UN", "W1AW", "VP2E/W1AW", "EA5GL/P", "3DA0ABC"})
    EXPECT_TRUE(IsManagerCallsign(yes)) << yes;
  // These are refused for want of a digit (LOTW), for want of a letter (599, 1234/5), for an empty
  // part beside a slash, for a hyphen, or for length: the long one has 15 characters.
  for (const char* no : {"LOTW", "599", "14025", "AB", "/K1ABC", "K1ABC/", "K1//ABC", "K1A-B",
                         "K1ABCDEFGHIJKLM", "1234/5"})
    EXPECT_FALSE(IsManagerCallsign(no)) << no;
}

// One line and what must be read from it. The last three fields are checked only for kSpot rows;
// date is the number yyyymmdd, or 0 when the line carries no date.
struct SpotCase {
  const char* line;
  SpotRead read;
  const char* spotted;
  const char* comment;
  std::int32_t date;
};

// Both layouts are covered: "DX de" lines, with or without a logged date or time in front, and
// listings that begin with the frequency and carry a date. A line that opens with "DX de" but
// lacks a frequency or a callsign is kBad. Anything not recognised as a spot is kNotSpot, and so
// is a listing dated 31 November, a day that does not exist.
TEST(HarvestSpots, LinesAsClusterProgramsPrintAndLogThem) {
  const SpotCase cases[] = {
      {"DX de K1ABC:     14025.0  VP2ETN       QSL via JN1RVS                 1234Z",
       SpotRead::kSpot, "VP2ETN", "QSL via JN1RVS", 0},
      {"DX de K1ABC:     14025.0  VP2ETN       QSL via JN1RVS                 1234Z FN42\r",
       SpotRead::kSpot, "VP2ETN", "QSL via JN1RVS", 0},
      {"DX de EA5/ON4ABC-#:14025.0 VP2ETN QSL via JN1RVS 1234Z", SpotRead::kSpot, "VP2ETN",
       "QSL via JN1RVS", 0},
      {"2024-11-20 12:34 DX de K1ABC: 14025.0 VP2ETN QSL via JN1RVS 1234Z", SpotRead::kSpot,
       "VP2ETN", "QSL via JN1RVS", 20241120},
      {"[2024/11/20 12:34:56] DX de K1ABC: 14025.0 VP2ETN via JN1RVS 1234Z", SpotRead::kSpot,
       "VP2ETN", "via JN1RVS", 20241120},
      {"20241120 1234 DX de K1ABC: 14025.0 VP2ETN mgr JN1RVS 1234Z", SpotRead::kSpot, "VP2ETN",
       "mgr JN1RVS", 20241120},
      {"12:34 DX de K1ABC: 14025.0 VP2ETN mgr JN1RVS 1234Z", SpotRead::kSpot, "VP2ETN",
       "mgr JN1RVS", 0},
      {"  14025.0  VP2ETN      20-Nov-2024 1234Z  QSL via JN1RVS          <K1ABC>", SpotRead::kSpot,
       "VP2ETN", "QSL via JN1RVS", 20241120},
      {"14025.0 VP2ETN 2-Nov-2024 1234Z <K1ABC>", SpotRead::kSpot, "VP2ETN", "", 20241102},
      {"DX de K1ABC: 14025.0 VP2ETN 1234Z", SpotRead::kSpot, "VP2ETN", "", 0},
      {"DX de K1ABC", SpotRead::kBad, "", "", 0},
      {"DX de K1ABC: VP2ETN QSL via JN1RVS 1234Z", SpotRead::kBad, "", "", 0},
      {"DX de K1ABC: 14025.0", SpotRead::kBad, "", "", 0},
      {"To ALL de K1ABC: QSL via JN1RVS", SpotRead::kNotSpot, "", "", 0},
      {"WWV de W0MU <18>:   SFI=150, A=5, K=2", SpotRead::kNotSpot, "", "", 0},
      {"14025.0 VP2ETN 31-Nov-2024 1234Z QSL via JN1RVS", SpotRead::kNotSpot, "", "", 0},
      {"", SpotRead::kNotSpot, "", "", 0},
  };
  for (const SpotCase& c : cases) {
    Spot spot;
    std::string problem;
    EXPECT_EQ(ReadSpotLine(c.line, spot, problem), c.read) << c.line;
    // A bad line must come with a reason, but its wording is left free.
    if (c.read == SpotRead::kBad) {
      EXPECT_FALSE(problem.empty()) << c.line;
    }
    if (c.read != SpotRead::kSpot) continue;
    EXPECT_EQ(spot.spotted, c.spotted) << c.line;
    EXPECT_EQ(spot.comment, c.comment) << c.line;
    EXPECT_EQ(spot.date, c.date) << c.line;
  }
}

// Both readers return 0 for text that is no date. The calendar is checked as well as the shape: 29
// February passes in 2024 and fails in 2023.
TEST(HarvestDates, ColumnsAndAdif) {
  EXPECT_EQ(AdifDate("20240229"), 20240229);
  EXPECT_EQ(AdifDate("20230229"), 0);
  EXPECT_EQ(AdifDate("2024-02-01"), 0);
  EXPECT_EQ(AdifDate("1899123"), 0);
  EXPECT_EQ(DateWord("2024-11-20"), 20241120);
  EXPECT_EQ(DateWord("2024/11/20"), 20241120);
  // The two separators must be the same character.
  EXPECT_EQ(DateWord("2024-11/20"), 0);
  EXPECT_EQ(DateWord("20-nov-2024"), 20241120);
  EXPECT_EQ(DateWord("20-Nvm-2024"), 0);
  EXPECT_EQ(DateWord("12:34"), 0);
  EXPECT_EQ(IsoDate(20090523), "2009-05-23");
  // 10101 is 1 * 10000 + 1 * 100 + 1, so year 1, padded to four digits. A five-digit year, two
  // lines below, is printed whole and not cut.
  EXPECT_EQ(IsoDate(10101), "0001-01-01");
  EXPECT_EQ(IsoDate(99991231), "9999-12-31");
  EXPECT_EQ(IsoDate(100000101), "10000-01-01");
}

// A log with a header, free text holding "<", typed and lower-case tags,
// a field whose data holds "<EOR>", CR LF, LF and lone CR line ends, and a
// last record that runs past the end.
const char kLog[] =
    "Exported <by> hand\r\n<ADIF_VER:5>3.1.4\r\n<EOH>\r\n"
    "<CALL:6>VP2ETN <QSO_DATE:8:D>20190302 <QSL_VIA:6>JN1RVS <EOR>\r\n"
    "<call:4>K1XX <comment:12>has <EOR> in\n<qsl_via:5>W3HNK <qso_date:8>20200101 <eor>\r"
    "<CALL:4>K2AA <QSO_DATE:8>20230101 <QSL_VIA:40>W3BBB <EOR>\n";

// At piece size 1 every tag, length and CR LF pair is split between pieces, so the reader has to
// carry its state across them. sizeof counts the closing null too, so the last size is larger than
// the text and gives it in one piece.
TEST(HarvestAdifStream, TheSameRecordsWhateverThePieces) {
  for (std::size_t piece = 1; piece <= sizeof kLog; ++piece) {
    AdifStream stream(TextPieces(kLog, piece), piece);
    AdifQso qso;
    ASSERT_TRUE(stream.Next(qso)) << piece;
    EXPECT_TRUE(qso.terminated);
    EXPECT_EQ(qso.call, "VP2ETN");
    EXPECT_EQ(qso.qso_date, "20190302");
    EXPECT_EQ(qso.qsl_via, "JN1RVS");
    EXPECT_EQ(qso.line, 4u) << piece;
    ASSERT_TRUE(stream.Next(qso)) << piece;
    EXPECT_TRUE(qso.terminated);
    // The comment field is 12 characters long, exactly "has <EOR> in", so the tag inside it is
    // data and must not end the record. The fields on the next line still belong to this QSO.
    EXPECT_EQ(qso.call, "K1XX");
    EXPECT_EQ(qso.qsl_via, "W3HNK");
    EXPECT_EQ(qso.qso_date, "20200101");
    EXPECT_EQ(qso.line, 5u) << piece;
    ASSERT_TRUE(stream.Next(qso)) << piece;
    // QSL_VIA claims 40 characters and only 12 are left. The cut-off record is still returned
    // once, with its problem set; error() stays empty, since the fault is in the log's text and
    // not in reading it.
    EXPECT_FALSE(qso.terminated);
    EXPECT_EQ(qso.problem, "field <QSL_VIA:40> runs past the end of the file");
    EXPECT_EQ(qso.line, 7u) << piece;
    EXPECT_FALSE(stream.Next(qso));
    EXPECT_TRUE(stream.error().empty());
    EXPECT_TRUE(stream.saw_tag());
  }
}

// "<18>" has no field name and length, so it does not count as a tag, and saw_tag() can tell a
// spot file from a log. In the second text the CALL before <EOH> belongs to the header, so the
// first QSO is K2AB.
TEST(HarvestAdifStream, FreeTextIsNoLogAndHeaderFieldsAreNoQso) {
  AdifStream text(TextPieces("DX de K1ABC: 14025.0 VP2ETN <18> 1234Z\n", 7), 7);
  AdifQso qso;
  EXPECT_FALSE(text.Next(qso));
  EXPECT_FALSE(text.saw_tag());
  AdifStream header(TextPieces("<PROGRAMID:3>abc<CALL:4>K1AB<EOH><CALL:4>K2AB<EOR>", 5), 5);
  ASSERT_TRUE(header.Next(qso));
  EXPECT_EQ(qso.call, "K2AB");
  EXPECT_FALSE(header.Next(qso));
}

TEST(HarvestLineStream, LineEndsAndLongLinesWhateverThePieces) {
  const std::string text = "one\r\ntwo\rthree\n\r\n0123456789ABCDEF\nlast";
  for (std::size_t piece = 1; piece <= text.size(); ++piece) {
    // With a limit of 8, the 16-character line is reported as too long with its full length, still
    // counts as one line, and the line after it is read as usual.
    LineStream lines(TextPieces(text, piece), 8, piece);
    std::vector<std::string> got;
    std::string line;
    bool too_long = false;
    std::size_t length = 0;
    while (lines.Next(line, too_long, length))
      got.push_back(too_long ? "long " + std::to_string(length) : line);
    const std::vector<std::string> expected = {"one", "two", "three", "", "long 16", "last"};
    EXPECT_EQ(got, expected) << piece;
    EXPECT_EQ(lines.number(), 6u);
    EXPECT_TRUE(lines.error().empty());
  }
}

// Three stations, one for each outcome. VP2ETN's managers have periods that do not meet (2001 to
// 2005, then from 2009), so both stay as dated routes. T32AB's KH6ABC falls inside N7XYZ's span of
// 2020 to 2022, and E51ABC's ZL1AMO has no date; each of these becomes an "also via" remark.
TEST(HarvestDecision, NewestFirstDatedWhenPeriodsFollowOneAnother) {
  HarvestTable table;
  table.Add("VP2ETN", "W2ABC", 20010101, SourceKind::kLog, 0, false);
  // Another source number, so W2ABC shows 2 logs. T32AB's two N7XYZ QSOs share source 0 and show 1
  // log.
  table.Add("VP2ETN", "W2ABC", 20050101, SourceKind::kLog, 1, false);
  table.Add("VP2ETN", "JN1RVS", 20090523, SourceKind::kLog, 0, true);
  table.Add("VP2ETN", "JN1RVS", 20241120, SourceKind::kSpots, 0, false);
  table.Add("T32AB", "N7XYZ", 20200101, SourceKind::kLog, 0, false);
  table.Add("T32AB", "KH6ABC", 20210101, SourceKind::kLog, 0, false);
  table.Add("T32AB", "N7XYZ", 20220101, SourceKind::kLog, 0, false);
  table.Add("E51ABC", "ZL1AMO", 0, SourceKind::kSpots, 0, false);
  table.Add("E51ABC", "ZL1XYZ", 20200101, SourceKind::kLog, 0, false);
  DecisionCounts counts;
  const std::vector<HarvestedStation> stations = DecideRoutes(table, 1, counts);
  // The stations come back as E51ABC, T32AB, VP2ETN: by callsign, not in the order they were
  // added.
  ASSERT_EQ(stations.size(), 3u);
  const std::vector<std::string> e51 = StationLines(stations[0]);
  const std::vector<std::string> expected_e51 = {
      "# 1 QSO, 1 log, 2020-01-01", "E51ABC       ZL1XYZ",
      "# also via ZL1AMO (not dated apart): 1 spot, 1 spot file, undated"};
  EXPECT_EQ(e51, expected_e51);
  const std::vector<std::string> t32 = StationLines(stations[1]);
  const std::vector<std::string> expected_t32 = {
      "# 2 QSOs, 1 log, 2020-01-01..2022-01-01", "T32AB        N7XYZ",
      "# also via KH6ABC (periods overlap): 1 QSO, 1 log, 2021-01-01"};
  EXPECT_EQ(t32, expected_t32);
  const std::vector<std::string> vp2 = StationLines(stations[2]);
  const std::vector<std::string> expected_vp2 = {
      "# 1 QSO, 1 log, 1 spot, 1 spot file, 1 confirmed, 2009-05-23..2024-11-20",
      "VP2ETN       JN1RVS  [from 2009-05-23]", "# 2 QSOs, 2 logs, 2001-01-01..2005-01-01",
      "VP2ETN       W2ABC  [2001-01-01..2005-01-01]"};
  EXPECT_EQ(vp2, expected_vp2);
  EXPECT_EQ(counts.dated, 1u);
  EXPECT_EQ(counts.conflicts, 2u);
  // At two: E51ABC has none left, T32AB only N7XYZ, VP2ETN both.
  DecisionCounts at_two;
  // QSOs and spots count together towards the minimum: JN1RVS reaches 2 with one of each.
  const std::vector<HarvestedStation> two = DecideRoutes(table, 2, at_two);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].call, "T32AB");
  EXPECT_EQ(two[0].others.size(), 0u);
  EXPECT_EQ(two[1].routes.size(), 2u);
  // The three dropped are ZL1AMO, ZL1XYZ and KH6ABC, with one piece of evidence each.
  EXPECT_EQ(at_two.below_min_count, 3u);
}

TEST(HarvestDiff, HunksWorkedOutByHand) {
  std::vector<LineEdit> edits;
  for (int i = 1; i <= 12; ++i) edits.push_back({LineEdit::kKeep, "l" + std::to_string(i)});
  edits[1] = {LineEdit::kDrop, "l2"};
  // Placed right after the dropped l2, so the pair reads as a replacement, the old line first.
  edits.insert(edits.begin() + 2, {LineEdit::kAdd, "n2"});
  edits.push_back({LineEdit::kAdd, "end"});
  EXPECT_EQ(UnifiedDiff(edits, "a", "b"),
            "--- a\n+++ b\n"
            "@@ -1,5 +1,5 @@\n l1\n-l2\n+n2\n l3\n l4\n l5\n"
            "@@ -10,3 +10,4 @@\n l10\n l11\n l12\n+end\n");
  // With nothing changed the result is empty, without even the two file headers.
  std::vector<LineEdit> none = {{LineEdit::kKeep, "x"}};
  EXPECT_EQ(UnifiedDiff(none, "a", "b"), "");
  // An empty old side is written as 0,0, and a count of one is left out, hence "+1" and not
  // "+1,1".
  std::vector<LineEdit> into_empty = {{LineEdit::kAdd, "x"}};
  EXPECT_EQ(UnifiedDiff(into_empty, "a", "b"), "--- a\n+++ b\n@@ -0,0 +1 @@\n+x\n");
}

}  // namespace
}  // namespace tool
}  // namespace korva
