// SPDX-License-Identifier: MIT
#include "tools/korva/support/adif_review.h"

#include "tools/korva/support/json_output.h"

namespace korva {
namespace tool {
namespace {

// Turns what a run did to each record into text for the operator. Count tallies one record at a
// time into a FillSummary, which SummaryText then prints as one comma-separated line; the report
// functions choose a format from the file name and write a heading and rows in it. The two paths
// share no state, so either can be used without the other.
std::string Counted(std::size_t count, const char* what) {
  return std::to_string(count) + " " + what;
}

// Each of these bytes becomes one blank, so the length stays the same and a CR LF pair gives two
// blanks; a raw tab would shift the columns after it.
std::string TabSafe(std::string value) {
  for (char& c : value)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return value;
}

}  // namespace

void FillSummary::Count(const RecordFill& fill, bool entered, bool inferred_call) {
  ++records;
  ++of_status[static_cast<int>(fill.status)];
  // A record written over counts as replaced and not also as kept, even when entered is true; one
  // with neither adds to no count here.
  if (fill.replaced) ++replaced;
  else if (entered) ++kept;
  if (inferred_call) ++inferred;
  if (!fill.sent_via.empty()) ++sent_via;
  if (!fill.qslmsg.empty()) ++qslmsg;
}

std::string SummaryText(const FillSummary& s, const FillOptions& options, bool base_call) {
  std::string text = Counted(s.records, s.records == 1 ? "record" : "records");
  text += ", " + Counted(s.Of(FillStatus::kFilled), "filled");
  // Printed whenever the option is on, even as "0 replaced".
  if (options.replace) text += ", " + Counted(s.replaced, "replaced");
  text += ", " + Counted(s.kept, "kept as entered");
  text += ", " + Counted(s.Of(FillStatus::kAgreeing), "agreeing");
  text += ", " + Counted(s.Of(FillStatus::kDiffering), "differing from the list");
  text += ", " + Counted(s.Of(FillStatus::kNotVia),
                         "entered manager the list says is NOT the route");
  text += ", " + Counted(s.Of(FillStatus::kPirate), s.Of(FillStatus::kPirate) == 1 ? "pirate"
                                                                                   : "pirates");
  text += ", " + Counted(s.Of(FillStatus::kNotFound), "not found");
  text += ", " + Counted(s.Of(FillStatus::kNoManager), "with no manager in the list");
  if (base_call) text += ", " + Counted(s.inferred, "inferred from the base call");
  if (options.sent_via) text += ", " + Counted(s.sent_via, "QSL_SENT_VIA set");
  if (options.qslmsg) text += ", " + Counted(s.qslmsg, "QSLMSG set");
  return text;
}

ReportFormat ReportFormatOfName(const std::string& path) {
  const std::string suffix = ".jsonl";
  if (path.size() < suffix.size()) return ReportFormat::kTabSeparated;
  // Compares the last six bytes: for "LOG.JSONL", 9 bytes long, the walk starts at index 3, the
  // dot.
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = path[path.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != suffix[i]) return ReportFormat::kTabSeparated;
  }
  return ReportFormat::kJsonLines;
}

std::string ReportHeading(ReportFormat format) {
  if (format == ReportFormat::kJsonLines) return std::string();
  return "line\tcall\tqso_date\tstatus\tentered\tlist\taction\tbase_call\n";
}

std::string ReportLine(ReportFormat format, const ReportRow& row) {
  if (format == ReportFormat::kJsonLines)
    return "{\"line\":" + std::to_string(row.line) + ",\"call\":" + JsonString(row.call) +
           ",\"qso_date\":" + JsonString(row.qso_date) + ",\"status\":" +
           JsonString(row.status) + ",\"entered\":" + JsonString(row.entered) +
           ",\"list\":" + JsonString(row.list) + ",\"action\":" + JsonString(row.action) +
           ",\"base_call\":" + JsonString(row.base_call) + "}\n";
  // The values must stay in the column order of ReportHeading, since nothing in a row names its
  // column.
  return std::to_string(row.line) + "\t" + TabSafe(row.call) + "\t" + TabSafe(row.qso_date) +
         "\t" + row.status + "\t" + TabSafe(row.entered) + "\t" + TabSafe(row.list) + "\t" +
         row.action + "\t" + TabSafe(row.base_call) + "\n";
}

}  // namespace tool
}  // namespace korva
