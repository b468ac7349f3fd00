// SPDX-License-Identifier: MIT
// A lookup's routes as records, through the handle interface's
// korva_routes, for the commands that print or use them; and their JSON.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_ROUTE_RECORDS_H_
#define KORVA_TOOLS_KORVA_SUPPORT_ROUTE_RECORDS_H_

#include <string>
#include <vector>

#include "api/korva_list.h"
#include "tools/korva/support/library_answer.h"

namespace korva {
namespace tool {

struct RouteRecords {
  int status = KORVA_OK;  // of korva_routes; the fields below only for KORVA_OK
  korva_routes_answer answer = {};
  std::vector<char> room;  // where answer's records and texts lie
};

// The routes of `callsign` from the source's list, or with --exports
// from a list opened for this one lookup, as the exports read the files
// afresh. `date` "" for none; `base_call` for KORVA_BASE_CALL. A source
// whose directory cannot be opened as a list gives no routes (status
// other than KORVA_OK).
void RoutesOf(AnswerSource& source, const std::string& callsign, const std::string& date,
              bool base_call, RouteRecords& records);

// The records as a JSON array of objects: "kind", "manager" (null when
// none), "methods" (an array of names), "since" (null or the year),
// "from", "until" (null or the date), "text", and with `with_valid`
// "valid".
std::string RoutesJson(const RouteRecords& records, bool with_valid);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_ROUTE_RECORDS_H_
