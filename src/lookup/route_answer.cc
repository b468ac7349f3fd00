// SPDX-License-Identifier: MIT
#include "lookup/route_answer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "format/overlay_layout.h"
#include "format/text_rules.h"
#include "lookup/base_call.h"
#include "lookup/callsign_search.h"
#include "lookup/lookup_driver.h"
#include "lookup/route_text.h"

namespace korva {
namespace {

// The composer's lines of `call` (looked up form), each without its CR
// LF; false when the callsign has no entry.
bool RouteLinesOf(const OpenList& list, const std::string& call, std::vector<std::string>& lines) {
  // Fresh copies for each call, so that when RoutesInList tries several base calls, what one
  // search read into the buffers does not reach the next.
  ReadBuffers buffers;
  const ReadBuffers& at_open = list.BuffersAtOpen;
  std::memcpy(buffers.EntryBuf, at_open.EntryBuf, sizeof buffers.EntryBuf);
  std::memcpy(buffers.BlockBuf, at_open.BlockBuf, sizeof buffers.BlockBuf);
  std::memcpy(buffers.ShortBuf, at_open.ShortBuf, sizeof buffers.ShortBuf);
  std::int32_t EntryNo = 0;
  std::string Key;
  FindIndexEntry(list.Overlay, buffers, call, EntryNo, Key);
  // On this return `lines` is left untouched; the caller goes by the result alone.
  if (EntryNo <= 0) return false;
  Key.erase(std::remove(Key.begin(), Key.end(), kMarkerText), Key.end());
  std::string text;
  AppendRouteText(list.Overlay, buffers, call, Key, EntryNo, text);
  lines.clear();
  std::size_t at = 0;
  // A closing CR LF adds no empty line, but a doubled one does: "A\r\n\r\nB" gives "A", "" and
  // "B".
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return true;
}

void OrderForDate(const std::vector<DecodedRoute>& decoded, const std::string& date,
                  std::vector<AnsweredRoute>& routes) {
  routes.clear();
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    AnsweredRoute answered;
    answered.route = decoded[i];
    // Year-first dates of fixed width compare as text in calendar order, so RouteValidOn needs no
    // parsing.
    answered.valid = date.empty() || RouteValidOn(decoded[i], date);
    // Numbered before the reordering below, so the number keeps the composer's place: of three
    // routes with only the second valid, the result runs 2, 1, 3.
    answered.number = static_cast<std::int32_t>(i + 1);
    routes.push_back(answered);
  }
  std::stable_partition(routes.begin(), routes.end(),
                        [](const AnsweredRoute& route) { return route.valid; });
}

}  // namespace

RouteAnswer RoutesInList(const OpenList& list, const std::string& callsign,
                         const std::string& date, bool base_call) {
  RouteAnswer answer;
  answer.callsign = LookedUpCallsign(callsign);
  if (answer.callsign.empty()) {
    answer.result = kErrNoCallsign;
    return answer;
  }
  std::vector<std::string> lines;
  bool found = RouteLinesOf(list, answer.callsign, lines);
  if (!found && base_call) {
    for (const std::string& base : BaseCallCandidates(answer.callsign)) {
      if (!RouteLinesOf(list, base, lines)) continue;
      found = answer.inferred = true;
      // Set before the decoding below, which strips the station's own callsign from "CALL - note"
      // lines; these lines carry the base call, not the one asked.
      answer.callsign = base;
      break;
    }
  }
  if (!found) return answer;
  OrderForDate(DecodeAnswerRoutes(lines, answer.callsign), date, answer.routes);
  // Counts the routes outside the date too; `valid` tells them apart.
  answer.result = static_cast<std::int32_t>(answer.routes.size());
  return answer;
}

}  // namespace korva
