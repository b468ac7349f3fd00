// SPDX-License-Identifier: MIT
// What korva adif does with one QSO: the list's routes of its callsign,
// the date of the QSO and what the operator entered give the record's
// outcome (filled, kept as entered, agreeing, differing, ...) and the
// fields to write.
//
// QSL_VIA receives the manager's callsign of the first `via` route that
// holds on the QSO's date, never a `not-via` one; a home call, a pirate
// or a text without a callsign give nothing, unless the whole route text
// is asked for (FillOptions::text: the first route line that is not a
// NOT-via warning, as the log filling of earlier versions wrote it). An
// entered QSL_VIA is kept unless FillOptions::replace; it is compared with
// the list all the same, so that the operator learns where the two differ,
// and above all where the entered manager is one the list says is NOT the
// route.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_ADIF_FILL_H_
#define KORVA_TOOLS_KORVA_SUPPORT_ADIF_FILL_H_

#include <cstddef>
#include <string>
#include <vector>

#include "examine/answer_routes.h"

namespace korva {
namespace tool {

struct FillOptions {
  bool replace = false;   // overwrite an entered QSL_VIA
  bool text = false;      // the whole route text, not the manager's callsign
  // The manager's callsign by the rule of earlier versions: the first
  // route line that is not a NOT-via warning, when it is a callsign or
  // "via" and one, in any letter case (ManagerCallsignOfRoute).
  bool first_line_call = false;
  bool sent_via = false;  // set QSL_SENT_VIA from the routes' one method
  bool qslmsg = false;    // set QSLMSG to the route's remaining text
};

// Each record ends as exactly one of these.
enum class FillStatus {
  kFilled,      // an empty QSL_VIA received the list's route
  kAgreeing,    // the entered QSL_VIA is the list's route
  kDiffering,   // the entered QSL_VIA is another manager than the list's
  kNotVia,      // the entered manager is one the list says is NOT the route
  kUnchecked,   // entered, and the list names no route to compare with
  kPirate,      // the list says the callsign is a pirate's; nothing written
  kNoManager,   // found, but the list names no manager (home, text only)
  kNotFound,    // the callsign has no entry
  kNoCall,      // the record has no CALL, or no <EOR>: left as it is
};
const int kFillStatusCount = 9;

// "filled", "agreeing", "differing", "not-via", "unchecked", "pirate",
// "no-manager", "not-found", "no-call": the report's names.
const char* FillStatusName(FillStatus status);

// What was entered in the record (blanks trimmed; "" for none).
struct EnteredFields {
  std::string qsl_via, sent_via, qslmsg;
};

struct RecordFill {
  FillStatus status = FillStatus::kNotFound;
  std::string list_value;  // what the list gives for QSL_VIA ("" none)
  // The data to write; "" leaves the field as it is.
  std::string qsl_via, sent_via, qslmsg;
  bool replaced = false;   // qsl_via goes over an entered value
};

// The outcome of a record whose callsign the list holds: `lines` are the
// answer's route lines (no title), `routes` their records, `date` the
// QSO's ("YYYY-MM-DD", "" when the record has none: every route holds).
RecordFill FillRecord(const std::vector<std::string>& lines,
                      const std::vector<inspect::DecodedRoute>& routes, const std::string& date,
                      const EnteredFields& entered, const FillOptions& options);

// ADIF's QSL_SENT_VIA value for routes naming `methods` (the method
// bits): "B" bureau, "D" direct, "E" LoTW or eQSL (or both); "" when
// they name none or more than one (OQRS, a method of its own, has no
// letter). ADIF's "M" (manager) is import-only, and never written.
std::string SentViaOfMethods(unsigned methods);

// "YYYY-MM-DD" of an ADIF QSO_DATE "YYYYMMDD"; "" when it is no date.
std::string IsoDateOfAdif(const std::string& qso_date);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_ADIF_FILL_H_
