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

// The method bits of DecodedRoute::methods.
const unsigned kMethodDirect = 1, kMethodBureau = 2, kMethodOqrs = 4, kMethodLotw = 8,
               kMethodEqsl = 16;

// The route lines of one answer (the title line not included), one
// record each, in their order.
std::vector<DecodedRoute> DecodeAnswerRoutes(const std::vector<std::string>& route_lines);

// Whether `route` holds for a QSO on `date` ("YYYY-MM-DD"); every route
// holds when no date is given ("").
bool RouteHoldsOn(const DecodedRoute& route, const std::string& date);

// "via", "home", "not-via", "address", "pirate", "text".
const char* RouteKindName(RouteKind kind);

}  // namespace inspect
}  // namespace korva

#endif  // KORVA_INSPECT_ANSWER_ROUTES_H_
