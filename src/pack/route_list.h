// SPDX-License-Identifier: MIT
// A route list: the plain-text source of one issue of the QSL-manager list,
// as docs/route-list.md describes it, and its form in memory.
#ifndef KORVA_PACK_ROUTE_LIST_H_
#define KORVA_PACK_ROUTE_LIST_H_

#include <cstdint>
#include <string>
#include <vector>

namespace korva {
namespace pack {

// One route of one callsign. Several routes of a callsign are shown in the
// order they were given.
struct Route {
  std::string callsign;
  std::string text;      // trimmed
  bool not_via = false;  // "the station is NOT via `text`"
  int line = 0;          // where it was given, for messages; 0 if made in memory
};

struct RouteList {
  std::int32_t issue = -1;  // -1 until given
  std::string label;
  // When the list was made, "YYYY-MM-DDTHH:MM:SSZ" (format/made_time.h);
  // empty when it does not say.
  std::string made;
  std::int32_t char_base = 32;
  std::vector<Route> routes;
  // What the parser changed on the way, for the user, each as
  // "source:line: what": routes given twice, kept once.
  std::vector<std::string> warnings;
};

// The character base used when a list gives none.
const std::int32_t kDefaultCharBase = 32;

// The text of `list` in the route list format; ParseRouteTable
// (pack/route_table.h) reads it back to the same routes (line numbers
// aside).
std::string FormatRouteList(const RouteList& list);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_ROUTE_LIST_H_
