// SPDX-License-Identifier: MIT
#include "examine/answer_routes.h"

#include "format/text_rules.h"
#include "lookup/base_call.h"

namespace korva {
namespace inspect {

// Gives the tool the core's own route decoding, base-call and date rules by passing calls straight
// on, so their results are the core's.
std::vector<DecodedRoute> RoutesOfAnswer(const std::vector<std::string>& route_lines,
                                         const std::string& callsign) {
  return DecodeAnswerRoutes(route_lines, callsign);
}

std::vector<std::string> BaseCallCandidatesOf(const std::string& callsign) {
  // The callsign is first put into its lookup form, so the candidates match what a lookup would
  // ask for.
  return BaseCallCandidates(LookedUpCallsign(callsign));
}

bool RouteHoldsOn(const DecodedRoute& route, const std::string& date) {
  return date.empty() || RouteValidOn(route, date);
}

const char* RouteKindName(RouteKind kind) {
  switch (kind) {
    case RouteKind::kVia: return "via";
    case RouteKind::kHome: return "home";
    case RouteKind::kNotVia: return "not-via";
    case RouteKind::kAddress: return "address";
    case RouteKind::kPirate: return "pirate";
    // Text, and a value outside the enum, both end at the return below.
    case RouteKind::kText: break;
  }
  return "text";
}

}  // namespace inspect
}  // namespace korva
