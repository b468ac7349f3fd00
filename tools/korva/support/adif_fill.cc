// SPDX-License-Identifier: MIT
#include "tools/korva/support/adif_fill.h"

#include "format/text_rules.h"
#include "tools/korva/support/adif_route.h"

namespace korva {
namespace tool {
namespace {

using inspect::DecodedRoute;
using inspect::RouteKind;

// Folds only ASCII a to z; every other byte passes unchanged, whatever the locale.
std::string UpperCased(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

// The routes of a record that hold on its date, and what they say.
struct RoutesOnDate {
  // This pointer and first_line point into the vectors given to ReadRoutes, so the struct must not
  // outlive them.
  const DecodedRoute* via = nullptr;  // the first via route with a manager
  std::size_t via_line = 0;
  const std::string* first_line = nullptr;  // the first line not NOT-via
  bool pirate = false;
  unsigned methods = 0;                     // of every route but NOT-via ones
  std::vector<std::string> not_via;         // the NOT-via managers
  std::string remaining_text;               // for QSLMSG
};

// A blank part adds nothing, not even a separator, so the text never starts or ends with "; ".
void AppendPart(const std::string& part, std::string& text) {
  const std::string trimmed = TrimBlanks(part);
  if (trimmed.empty()) return;
  if (!text.empty()) text += "; ";
  text += trimmed;
}

// Works in two passes: the first gathers managers, methods and the pirate mark, the second builds
// the remaining text, which needs the chosen via route to be known already.
RoutesOnDate ReadRoutes(const std::vector<std::string>& lines,
                        const std::vector<DecodedRoute>& routes, const std::string& date) {
  RoutesOnDate on;
  // lines[i] and routes[i] describe the same route; should one vector be longer, its surplus is
  // ignored.
  for (std::size_t i = 0; i < routes.size() && i < lines.size(); ++i) {
    const DecodedRoute& route = routes[i];
    if (!inspect::RouteHoldsOn(route, date)) continue;
    // A NOT-via route is noted for the comparison in FillRecord and then skipped, so that it gives
    // neither a first line nor a method.
    if (route.kind == RouteKind::kNotVia) {
      if (!route.manager.empty()) on.not_via.push_back(UpperCased(route.manager));
      continue;
    }
    if (on.first_line == nullptr && !TrimBlanks(lines[i]).empty()) on.first_line = &lines[i];
    on.methods |= route.methods;
    if (route.kind == RouteKind::kPirate) on.pirate = true;
    // Only the first via route with a manager is kept, but the methods of later routes have been
    // added above all the same.
    if (route.kind == RouteKind::kVia && !route.manager.empty() && on.via == nullptr) {
      on.via = &route;
      on.via_line = i;
    }
  }
  // The via route's own text leads, even when a text or address route stands before it in the
  // list: "ask first" and then "QRT" give "ask first; QRT".
  if (on.via != nullptr) AppendPart(on.via->text, on.remaining_text);
  for (std::size_t i = 0; i < routes.size() && i < lines.size(); ++i) {
    const DecodedRoute& route = routes[i];
    if ((route.kind == RouteKind::kText || route.kind == RouteKind::kAddress) &&
        inspect::RouteHoldsOn(route, date))
      AppendPart(route.text, on.remaining_text);
  }
  return on;
}

// Besides equal text in any letter case, an entry agrees when its callsign is the via route's
// manager. That matters when list_value is a whole route line, which a bare callsign would not
// equal.
bool Agrees(const std::string& entered, const std::string& entered_call,
            const std::string& list_value, const RoutesOnDate& on) {
  if (UpperCased(entered) == UpperCased(list_value)) return true;
  return !entered_call.empty() && on.via != nullptr &&
         entered_call == UpperCased(on.via->manager);
}

}  // namespace

// kNoCall leaves the switch for the final return, which also serves a value outside the
// enumeration.
const char* FillStatusName(FillStatus status) {
  switch (status) {
    case FillStatus::kFilled: return "filled";
    case FillStatus::kAgreeing: return "agreeing";
    case FillStatus::kDiffering: return "differing";
    case FillStatus::kNotVia: return "not-via";
    case FillStatus::kUnchecked: return "unchecked";
    case FillStatus::kPirate: return "pirate";
    case FillStatus::kNoManager: return "no-manager";
    case FillStatus::kNotFound: return "not-found";
    case FillStatus::kNoCall: break;
  }
  return "no-call";
}

// Whole masks are compared, not single bits: kMethodBureau | kMethodDirect equals none of them and
// gives "".
std::string SentViaOfMethods(unsigned methods) {
  if (methods == kMethodBureau) return "B";
  if (methods == kMethodDirect) return "D";
  if (methods == kMethodLotw || methods == kMethodEqsl || methods == (kMethodLotw | kMethodEqsl))
    return "E";
  return std::string();
}

// Only the length and the digits are checked, not the calendar: "20240315" gives "2024-03-15", and
// "20240230" passes as "2024-02-30".
std::string IsoDateOfAdif(const std::string& qso_date) {
  const std::string date = TrimBlanks(qso_date);
  if (date.size() != 8) return std::string();
  for (char c : date)
    if (c < '0' || c > '9') return std::string();
  return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

RecordFill FillRecord(const std::vector<std::string>& lines,
                      const std::vector<DecodedRoute>& routes, const std::string& date,
                      const EnteredFields& entered, const FillOptions& options) {
  const RoutesOnDate on = ReadRoutes(lines, routes, date);
  RecordFill fill;
  std::string first_line_call;
  // The text option wins over first_line_call when both are set.
  if (options.text) {
    if (on.first_line != nullptr) fill.list_value = TrimBlanks(*on.first_line);
  } else if (options.first_line_call) {
    if (on.first_line != nullptr && ManagerCallsignOfRoute(*on.first_line, first_line_call))
      fill.list_value = first_line_call;
  } else if (on.via != nullptr && !on.pirate) {
    fill.list_value = UpperCased(on.via->manager);
  }
  std::string entered_call;
  // An empty entered_call means that no callsign was recognised; the tests below and Agrees rely
  // on it.
  if (!entered.qsl_via.empty() && !ManagerCallsignOfRoute(entered.qsl_via, entered_call))
    entered_call.clear();
  bool write = false;
  if (entered.qsl_via.empty()) {
    fill.status = !fill.list_value.empty() ? FillStatus::kFilled
                  : on.pirate              ? FillStatus::kPirate
                                           : FillStatus::kNoManager;
    write = !fill.list_value.empty();
  } else {
    // The NOT-via test comes first, so this warning is reported even for a pirate or when the list
    // has no value to offer.
    bool named_not_via = false;
    for (const std::string& manager : on.not_via)
      if (!entered_call.empty() && manager == entered_call) named_not_via = true;
    if (named_not_via) fill.status = FillStatus::kNotVia;
    else if (on.pirate && !options.text) fill.status = FillStatus::kPirate;
    else if (fill.list_value.empty()) fill.status = FillStatus::kUnchecked;
    else if (Agrees(entered.qsl_via, entered_call, fill.list_value, on))
      fill.status = FillStatus::kAgreeing;
    else fill.status = FillStatus::kDiffering;
    // An agreeing entry stays as typed even with replace, and so does one with no list value to
    // put in its place.
    write = options.replace && !fill.list_value.empty() &&
            (fill.status == FillStatus::kDiffering || fill.status == FillStatus::kNotVia);
    fill.replaced = write;
  }
  if (write) fill.qsl_via = fill.list_value;
  // The methods and the text belong to the list's route: they are written
  // only where QSL_VIA ends as the list has it, or where neither names a
  // manager (a station that takes LoTW only, say).
  const bool list_route_holds =
      write || fill.status == FillStatus::kAgreeing || fill.status == FillStatus::kNoManager;
  if (list_route_holds && !on.pirate) {
    // An empty result leaves the field alone, so with replace an entered value still stays when
    // the routes name several methods.
    if (options.sent_via && (entered.sent_via.empty() || options.replace))
      fill.sent_via = SentViaOfMethods(on.methods);
    if (options.qslmsg && (entered.qslmsg.empty() || options.replace))
      fill.qslmsg = on.remaining_text;
  }
  return fill;
}

}  // namespace tool
}  // namespace korva
