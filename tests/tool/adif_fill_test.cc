// SPDX-License-Identifier: MIT
// The careful fill of one QSO, worked out by hand from answer lines as the
// library shows them; the fields it writes, byte for byte; the summary and
// the report.
#include "tools/korva/support/adif_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "examine/answer_routes.h"
#include "tools/korva/support/adif_log.h"
#include "tools/korva/support/adif_review.h"

namespace korva {
namespace tool {
namespace {

// Checks the way from an answer's route lines to a changed log and its report. A case table runs
// FillRecord on the lines and on the routes RoutesOfAnswer reads from them, and smaller tables
// cover method letters, dates and base calls. Written then indexes a small log and applies changes
// that point into a shared list of texts, so whole outputs can be compared. The last test counts
// two fills into a summary and prints one row in both report formats.
struct FillCase {
  const char* name;
  std::vector<std::string> lines;  // the answer's route lines
  const char* date;
  EnteredFields entered;
  FillOptions options;
  FillStatus status;
  const char* qsl_via;   // written ("" none)
  const char* sent_via;
  const char* qslmsg;
  bool replaced;
};

// Four bools in a row can be swapped without a compiler error; the order is replace, text,
// sent_via, qslmsg.
FillOptions Options(bool replace, bool text, bool sent_via, bool qslmsg) {
  FillOptions options;
  options.replace = replace;
  options.text = text;
  options.sent_via = sent_via;
  options.qslmsg = qslmsg;
  return options;
}

TEST(AdifFill, EachRecordAsTheOperatorWouldWantIt) {
  const std::vector<std::string> managed = {"QA9MGR", " QA1AA is NOT via QA8BAD."};
  // The two ranges meet without a gap and include their end days: 2009-05-22 gives QA7OLD and
  // 2009-05-23 gives QA9MGR. An empty date takes the first line's route, QA7OLD.
  const std::vector<std::string> dated = {"QA7OLD (QSOs until 2009-05-22)",
                                          "QA9MGR (QSOs from 2009-05-23)"};
  const std::vector<std::string> noted = {"QA9MGR, direct only, SASE please"};
  const FillOptions plain = Options(false, false, false, false);
  // Replacing changes what is written, not the status: an entered QA8BAD is kNotVia under both
  // plain and replace, but only here is QA9MGR written and replaced set.
  const FillOptions replace = Options(true, false, false, false);
  // With text on, a route that is no callsign, such as "Home Call", may go into QSL_VIA; a NOT-via
  // line still may not.
  const FillOptions text = Options(false, true, false, false);
  // Without replace, an entered "B" and "mine" stay. Under all they become "D" and the note, yet
  // replaced stays false, since that flag speaks of QSL_VIA alone.
  const FillOptions both = Options(false, false, true, true);
  const FillOptions all = Options(true, false, true, true);
  // A status of kNoManager does not mean that nothing is written: "LoTW only" still gives "E" and
  // its text. When the entered manager differs and is kept, the note is held back too, as it
  // belongs to the list's manager. Two route lines are joined with "; " in QSLMSG.
  const FillCase cases[] = {
      {"empty: filled", managed, "2010-01-01", {}, plain, FillStatus::kFilled, "QA9MGR", "", "",
       false},
      {"entered, the same in another case", managed, "2010-01-01", {"qa9mgr", "", ""}, plain,
       FillStatus::kAgreeing, "", "", "", false},
      {"entered with via, the same", managed, "2010-01-01", {"via QA9MGR", "", ""}, replace,
       FillStatus::kAgreeing, "", "", "", false},
      {"entered NOT-via manager kept", managed, "2010-01-01", {"QA8BAD", "", ""}, plain,
       FillStatus::kNotVia, "", "", "", false},
      {"entered NOT-via manager replaced", managed, "2010-01-01", {"QA8BAD", "", ""}, replace,
       FillStatus::kNotVia, "QA9MGR", "", "", true},
      {"entered other manager kept", managed, "2010-01-01", {"QA5XYZ", "", ""}, plain,
       FillStatus::kDiffering, "", "", "", false},
      {"the day before the change", dated, "2009-05-22", {}, plain, FillStatus::kFilled, "QA7OLD",
       "", "", false},
      {"the day of the change", dated, "2009-05-23", {}, plain, FillStatus::kFilled, "QA9MGR", "",
       "", false},
      {"no date: the first route", dated, "", {}, plain, FillStatus::kFilled, "QA7OLD", "", "",
       false},
      {"the old manager entered after the change", dated, "2010-01-01", {"QA7OLD", "", ""}, plain,
       FillStatus::kDiffering, "", "", "", false},
      {"home call: nothing", {"Home Call"}, "2010-01-01", {}, both, FillStatus::kNoManager, "", "",
       "", false},
      {"home call as text", {"Home Call"}, "2010-01-01", {}, text, FillStatus::kFilled,
       "Home Call", "", "", false},
      {"pirate: nothing", {"PIRATE named Brak.  Sorry about that!"}, "2010-01-01", {}, all,
       FillStatus::kPirate, "", "", "", false},
      {"pirate, entered kept", {"PIRATE named Brak.  Sorry about that!"}, "2010-01-01",
       {"QA5EEM", "", ""}, all, FillStatus::kPirate, "", "", "", false},
      {"one method alone", {"LoTW only"}, "2010-01-01", {}, both, FillStatus::kNoManager, "", "E",
       "LoTW only", false},
      {"manager with a note", noted, "2010-01-01", {}, both, FillStatus::kFilled, "QA9MGR", "D",
       "direct only, SASE please", false},
      {"entered QSL_SENT_VIA and QSLMSG kept", noted, "2010-01-01", {"", "B", "mine"}, both,
       FillStatus::kFilled, "QA9MGR", "", "", false},
      {"entered QSL_SENT_VIA and QSLMSG replaced", noted, "2010-01-01", {"", "B", "mine"}, all,
       FillStatus::kFilled, "QA9MGR", "D", "direct only, SASE please", false},
      {"no methods or text for a differing manager", noted, "2010-01-01", {"QA5XYZ", "", ""},
       both, FillStatus::kDiffering, "", "", "", false},
      {"two methods: no QSL_SENT_VIA", {"VIA BUREAU", "OR DIRECT"}, "2010-01-01", {}, both,
       FillStatus::kNoManager, "", "", "VIA BUREAU; OR DIRECT", false},
      {"NOT-via alone gives nothing, not even as text", {" QA1AA is NOT via QA8BAD."},
       "2010-01-01", {}, text, FillStatus::kNoManager, "", "", "", false},
  };
  for (const FillCase& c : cases) {
    const RecordFill fill = FillRecord(c.lines, inspect::RoutesOfAnswer(c.lines, "QA1AA"),
                                       c.date, c.entered, c.options);
    // Comparing names makes a failure readable, and the std::string makes the comparison go by
    // characters, not by pointer.
    EXPECT_EQ(FillStatusName(c.status), std::string(FillStatusName(fill.status))) << c.name;
    EXPECT_EQ(c.qsl_via, fill.qsl_via) << c.name;
    EXPECT_EQ(c.sent_via, fill.sent_via) << c.name;
    EXPECT_EQ(c.qslmsg, fill.qslmsg) << c.name;
    EXPECT_EQ(c.replaced, fill.replaced) << c.name;
  }
}

TEST(AdifFill, SentViaLettersDatesAndBaseCalls) {
  // The methods are bits, and a letter comes out only if all the set bits share it: 24 is 8 + 16,
  // both "E", so "E"; 9 is 8 + 1, "E" against "D", so none; 12 is 8 + 4, and 4 has no letter, so
  // none.
  const struct {
    unsigned methods;
    const char* letter;
  } letters[] = {{0, ""}, {1, "D"}, {2, "B"}, {4, ""}, {8, "E"}, {16, "E"}, {24, "E"},
                 {3, ""}, {9, ""}, {12, ""}};
  for (const auto& c : letters) EXPECT_EQ(c.letter, SentViaOfMethods(c.methods)) << c.methods;
  EXPECT_EQ("2010-01-02", IsoDateOfAdif("20100102"));
  EXPECT_EQ("2010-01-02", IsoDateOfAdif(" 20100102 "));
  // Only eight digits, spaces around them aside, make a date. Anything else here gives "", which
  // FillRecord takes as no date.
  EXPECT_EQ("", IsoDateOfAdif("2010010"));
  EXPECT_EQ("", IsoDateOfAdif("2010-01-02"));
  EXPECT_EQ("", IsoDateOfAdif(""));
  // The order of the candidates counts, as the vectors are compared element by element: W1AW comes
  // before VP2E. A call without a slash has none.
  const struct {
    const char* call;
    std::vector<std::string> bases;
  } bases[] = {{"OZ/DD5PX", {"DD5PX"}},  {"k1abc/p", {"K1ABC"}}, {"VP2E/W1AW", {"W1AW", "VP2E"}},
               {"K1ABC", {}}, {"/P", {}}};
  for (const auto& c : bases) EXPECT_EQ(c.bases, inspect::BaseCallCandidatesOf(c.call)) << c.call;
}

std::string Written(const std::string& log, const std::vector<std::string>& texts,
                    const std::vector<RecordChange>& changes) {
  AdifIndex index;
  std::vector<std::size_t> unterminated;
  std::string error, out;
  // ASSERT_TRUE cannot be used in a function that returns a value, so after a failed index the
  // helper goes on and the caller's comparison fails as well.
  EXPECT_TRUE(IndexAdif(log, index, unterminated, error)) << error;
  const ByteSink sink = [&out](const char* data, std::size_t size) {
    out.append(data, size);
    return true;
  };
  EXPECT_TRUE(WriteWithChanges(log, index, texts, changes, sink));
  return out;
}

TEST(AdifFill, FieldsSetInPlaceOrAddedBeforeEor) {
  // Changes name texts by their index here. Index 0 means no change, which is what an unset entry
  // of RecordChange holds, so real texts start at 1.
  const std::vector<std::string> texts = {"", "W1", "D", "hi"};
  RecordChange all;
  // The slots are QSL_VIA, QSL_SENT_VIA and QSLMSG in that order: slot 1 holds 2, so QSL_SENT_VIA
  // gets "D".
  all.text[0] = 1, all.text[1] = 2, all.text[2] = 3;
  RecordChange via_only;
  via_only.text[0] = 1;
  // Existing fields get the new data in place, in the log's order, names
  // and types as written; the missing ones are added, QSL_VIA first.
  EXPECT_EQ("<CALL:2>AB<qslmsg:2>hi<QSL_VIA:2:S>W1<QSL_SENT_VIA:1>D <EOR>\n",
            Written("<CALL:2>AB<qslmsg:1>x<QSL_VIA:1:S>Y<EOR>\n", texts, {all}));
  EXPECT_EQ("<call:2>AB <qsl_via:2>W1 <qsl_sent_via:1>D <qslmsg:2>hi <eor>",
            Written("<call:2>AB <eor>", texts, {all}));
  // A record with nothing to change, and one past the changes, stay.
  EXPECT_EQ("<CALL:1>A<EOR><CALL:1>B<QSL_VIA:2>W1 <EOR><CALL:1>C<EOR>",
            Written("<CALL:1>A<EOR><CALL:1>B<EOR><CALL:1>C<EOR>", texts,
                    {RecordChange(), via_only}));
}

TEST(AdifFill, SummaryAndReportLines) {
  FillSummary summary;
  RecordFill filled;
  filled.status = FillStatus::kFilled;
  filled.qsl_via = "QA9MGR";
  summary.Count(filled, false, true);
  RecordFill differing;
  differing.status = FillStatus::kDiffering;
  // A record counts once under its status, but kept and inferred are counted beside that, so the
  // numbers in the line add up to more than the 2 records.
  summary.Count(differing, true, false);
  EXPECT_EQ("2 records, 1 filled, 1 kept as entered, 0 agreeing, 1 differing from the list, "
            "0 entered manager the list says is NOT the route, 0 pirates, 0 not found, "
            "0 with no manager in the list, 1 inferred from the base call",
            SummaryText(summary, FillOptions(), true));
  // Only the last extension decides, in either case of letters.
  EXPECT_EQ(ReportFormat::kJsonLines, ReportFormatOfName("/x/review.JSONL"));
  EXPECT_EQ(ReportFormat::kTabSeparated, ReportFormatOfName("review.jsonl.txt"));
  ReportRow row;
  row.line = 7;
  row.call = "QA1AA";
  row.qso_date = "20100101";
  row.status = "differing";
  // The tab and quotes tell the formats apart: a raw tab would start a new column, so the
  // tab-separated row turns it into a space and leaves the quotes, while JSON escapes both.
  row.entered = "a\tb \"c\"";
  row.list = "QA9MGR";
  row.action = "kept";
  // The unset base_call still takes its place as an empty eighth column, hence the tab before the
  // line end.
  EXPECT_EQ("7\tQA1AA\t20100101\tdiffering\ta b \"c\"\tQA9MGR\tkept\t\n",
            ReportLine(ReportFormat::kTabSeparated, row));
  EXPECT_EQ("{\"line\":7,\"call\":\"QA1AA\",\"qso_date\":\"20100101\",\"status\":\"differing\","
            "\"entered\":\"a\\tb \\\"c\\\"\",\"list\":\"QA9MGR\",\"action\":\"kept\","
            "\"base_call\":\"\"}\n",
            ReportLine(ReportFormat::kJsonLines, row));
}

}  // namespace
}  // namespace tool
}  // namespace korva
