// SPDX-License-Identifier: MIT
#include "tests/support/route_list_forms.h"

#include <utility>

#include "pack/overlay_builder.h"

namespace korva {
namespace testing {

using pack::Route;

// Converts between plain route records and the packer's table, so that tests can state input and
// compare results as records. Parsing runs the packer's parser into a table and then copies it
// out; packing fills a table from the list and hands that over. Both conversions reset their
// target first, so nothing from an earlier use remains.
void TableOfList(const pack::RouteList& list, pack::RouteTable& table) {
  table = pack::RouteTable();
  table.issue = list.issue;
  table.label = list.label;
  table.made = list.made;
  table.char_base = list.char_base;
  table.warnings = list.warnings;
  std::size_t bytes = 0;
  // Counts one byte more than the two texts of each route: "DL1ABC" with "VIA DK2XY" takes 6 + 9 +
  // 1 = 16.
  for (const Route& route : list.routes) bytes += route.callsign.size() + route.text.size() + 1;
  std::string room;
  room.reserve(bytes);
  table.SetBytes(std::move(room));
  table.Reserve(list.routes.size());
  for (const Route& route : list.routes)
    table.AddCopy(route.callsign, route.text, route.not_via, route.line);
}

void ListOfTable(const pack::RouteTable& table, pack::RouteList& list) {
  list = pack::RouteList();
  list.issue = table.issue;
  list.label = table.label;
  list.made = table.made;
  list.char_base = table.char_base;
  list.warnings = table.warnings;
  list.routes.resize(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    Route& route = list.routes[i];
    route.callsign.assign(table.Callsign(i));
    route.text.assign(table.Text(i));
    route.not_via = table.NotVia(i);
    route.line = table.Line(i);
  }
}

bool ParseRouteList(const std::string& text, const std::string& source,
                    pack::RouteList& list, std::vector<std::string>& errors) {
  pack::RouteTable table;
  const bool parsed = pack::ParseRouteTable(std::string(text), source, table, errors);
  // Runs after a failed parse too, so `list` then holds whatever the table was left with.
  ListOfTable(table, list);
  return parsed;
}

bool BuildDataFilesOf(const pack::RouteList& list, const std::string& source,
                      pack::PackedFiles& files, std::vector<std::string>& errors) {
  pack::RouteTable table;
  TableOfList(list, table);
  // The table is local and can be moved from; the caller's list stays as it was.
  return pack::BuildDataFiles(std::move(table), source, files, errors);
}

}  // namespace testing
}  // namespace korva
