// SPDX-License-Identifier: MIT
// What korva adif tells the operator after a run: the summary on standard
// error, and the report of every record that was not simply filled.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_ADIF_REVIEW_H_
#define KORVA_TOOLS_KORVA_SUPPORT_ADIF_REVIEW_H_

#include <cstddef>
#include <string>

#include "tools/korva/support/adif_fill.h"

namespace korva {
namespace tool {

struct FillSummary {
  std::size_t records = 0;
  std::size_t of_status[kFillStatusCount] = {};
  std::size_t replaced = 0;  // entered QSL_VIA written over (--replace)
  std::size_t kept = 0;      // entered QSL_VIA left as it was
  std::size_t inferred = 0;  // answered from the base call (--base-call)
  std::size_t sent_via = 0;  // records given a QSL_SENT_VIA
  std::size_t qslmsg = 0;    // records given a QSLMSG

  void Count(const RecordFill& fill, bool entered, bool inferred_call);
  std::size_t Of(FillStatus status) const { return of_status[static_cast<int>(status)]; }
};

// The summary line, e.g. "9 records, 2 filled, 3 kept as entered,
// 1 agreeing, 1 differing from the list, 1 entered manager the list says
// is NOT the route, 1 pirate, 1 not found, 1 with no manager in the list";
// then the replaced, inferred, QSL_SENT_VIA and QSLMSG counts where the
// options asked for them.
std::string SummaryText(const FillSummary& summary, const FillOptions& options,
                        bool base_call);

enum class ReportFormat { kTabSeparated, kJsonLines };

// JSON Lines for a report file whose name ends in ".jsonl" (any letter
// case), tab-separated values otherwise.
ReportFormat ReportFormatOfName(const std::string& path);

// One record of the report.
struct ReportRow {
  std::size_t line = 0;   // of the record's first tag in the log
  std::string call;       // as the log has it
  std::string qso_date;   // as the log has it
  std::string status;     // FillStatusName
  std::string entered;    // the QSL_VIA entered, blanks trimmed
  std::string list;       // what the list gives for QSL_VIA
  std::string action;     // "filled", "replaced", "kept" or "none"
  std::string base_call;  // the call answered for, with --base-call
};

// The tab-separated report's first line (the column names), LF ended;
// "" for JSON Lines.
std::string ReportHeading(ReportFormat format);

// One row as a line, LF ended: tab-separated (a tab, CR or LF in a value
// written as a blank), or one JSON object.
std::string ReportLine(ReportFormat format, const ReportRow& row);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_ADIF_REVIEW_H_
