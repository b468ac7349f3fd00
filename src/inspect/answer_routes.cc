// SPDX-License-Identifier: MIT
#include "inspect/answer_routes.h"

#include "format/text_rules.h"

namespace korva {
namespace inspect {
namespace {

// Changes ASCII letters only; bytes above 127 stay, unlike in LookedUpCallsign.
std::string UpperCased(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

}  // namespace

std::vector<DecodedRoute> RoutesOfAnswer(const std::vector<std::string>& route_lines,
                                         const std::string& callsign) {
  return DecodeAnswerRoutes(route_lines, callsign);
}

// Picks the longest part between slashes that LooksLikeCallsign accepts. The result is "" when
// there is no slash, no part is accepted, or two accepted parts share the greatest length.
std::string BaseCallOf(const std::string& callsign) {
  const std::string call = UpperCased(TrimBlanks(callsign));
  if (call.find('/') == std::string::npos) return std::string();
  std::string best;
  bool tied = false;
  std::size_t at = 0;
  // `at` may equal the size, after a final slash: substr then gives an empty part, and the next
  // step ends the loop.
  while (at <= call.size()) {
    std::size_t end = call.find('/', at);
    if (end == std::string::npos) end = call.size();
    const std::string part = call.substr(at, end - at);
    if (LooksLikeCallsign(part)) {
      // A longer part also clears a tie found among shorter ones.
      if (part.size() > best.size()) best = part, tied = false;
      else if (part.size() == best.size()) tied = true;
    }
    at = end + 1;
  }
  return tied ? std::string() : best;
}

// The empty date is answered here and never reaches RouteValidOn.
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
    // Leaves the switch so that kText and a value outside the enumeration both give "text".
    case RouteKind::kText: break;
  }
  return "text";
}

}  // namespace inspect
}  // namespace korva
