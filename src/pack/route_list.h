// SPDX-License-Identifier: MIT
// A route list: the plain-text source of one issue of the QSL-manager list,
// as docs/route-list.md describes it, written from its form in memory
// (pack/route_table.h: what the parser and the unpacker give and the
// packer takes).
#ifndef KORVA_PACK_ROUTE_LIST_H_
#define KORVA_PACK_ROUTE_LIST_H_

#include <cstdint>
#include <string>

namespace korva {
namespace pack {

class RouteTable;

// The character base used when a list gives none.
const std::int32_t kDefaultCharBase = 32;

// The text of `list` in the route list format: its settings, then each
// route on a line of its own, in the table's order; ParseRouteTable
// (pack/route_table.h) reads it back to the same routes (line numbers
// aside).
std::string FormatRouteList(const RouteTable& list);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_ROUTE_LIST_H_
