// SPDX-License-Identifier: MIT
// A lookup's routes as records, over a list of the handle interface: the
// route lines the composer writes (before the " - " rule of a one-line
// answer, so that brief and full answers give the same records), each
// decoded, ordered for a QSO date, and for a portable or prefixed
// callsign without an entry perhaps those of its base call.
#ifndef KORVA_LOOKUP_ROUTE_ANSWER_H_
#define KORVA_LOOKUP_ROUTE_ANSWER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "lookup/open_list.h"
#include "lookup/route_decoding.h"

namespace korva {

struct AnsweredRoute {
  DecodedRoute route;
  bool valid = true;   // on the date asked; true when none was asked
  std::int32_t number = 0;  // its place among the answer's routes, from 1
};

struct RouteAnswer {
  // 0 not found, the count of routes when found, kErrNoCallsign (303)
  // for a callsign that is empty once trimmed.
  std::int32_t result = 0;
  // The callsign the routes are of, as looked up (trimmed, upper-cased):
  // the one asked, or its base call when `inferred`.
  std::string callsign;
  bool inferred = false;
  // Those valid on the date first, each group in the answer's order.
  std::vector<AnsweredRoute> routes;
};

// The routes of `callsign` in `list`. `date` is "YYYY-MM-DD" or "" for
// none. With `base_call`, a callsign with '/' that has no entry is
// answered for the first of its BaseCallCandidates that has one, and the
// answer says so; when none has, the answer is the asked callsign's
// not-found.
RouteAnswer RoutesInList(const OpenList& list, const std::string& callsign,
                         const std::string& date, bool base_call);

}  // namespace korva

#endif  // KORVA_LOOKUP_ROUTE_ANSWER_H_
