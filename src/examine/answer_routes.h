// SPDX-License-Identifier: MIT
// The routes of an answer as records, for the tool: each route line read
// into its kind, manager, methods and period by the core's decoder, so
// that the tool, the handle interface and the library answer alike.
#ifndef KORVA_INSPECT_ANSWER_ROUTES_H_
#define KORVA_INSPECT_ANSWER_ROUTES_H_

#include <string>
#include <vector>

#include "lookup/route_decoding.h"

namespace korva {
namespace inspect {

using korva::DecodedRoute;
using korva::RouteKind;

// The route lines of one answer about `callsign` (the title line not
// included), one record each, in their order.
std::vector<DecodedRoute> RoutesOfAnswer(const std::vector<std::string>& route_lines,
                                         const std::string& callsign);

// Whether `route` holds for a QSO on `date` ("YYYY-MM-DD"); every route
// holds when no date is given ("").
bool RouteHoldsOn(const DecodedRoute& route, const std::string& date);

// The base calls to try for a callsign with "/" that has no entry, in
// order (the core's rule: the parts of the shape of a full callsign, the
// longest first, of two as long the later): "DD5PX" of "OZ/DD5PX", "W1AW"
// then "VP2E" of "VP2E/W1AW"; none for a callsign without "/".
std::vector<std::string> BaseCallCandidatesOf(const std::string& callsign);

// "via", "home", "not-via", "address", "pirate", "text".
const char* RouteKindName(RouteKind kind);

}  // namespace inspect
}  // namespace korva

#endif  // KORVA_INSPECT_ANSWER_ROUTES_H_
