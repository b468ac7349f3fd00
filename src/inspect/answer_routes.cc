// SPDX-License-Identifier: MIT
#include "inspect/answer_routes.h"

namespace korva {
namespace inspect {

std::vector<DecodedRoute> DecodeAnswerRoutes(const std::vector<std::string>& route_lines) {
  return DecodeRouteLines(route_lines);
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
    case RouteKind::kText: break;
  }
  return "text";
}

}  // namespace inspect
}  // namespace korva
