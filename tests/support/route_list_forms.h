// SPDX-License-Identifier: MIT
// The tests' way between a route list as plain records (pack::RouteList,
// easy to build and compare) and the compact form the packer works on.
#ifndef KORVA_TESTS_SUPPORT_ROUTE_LIST_FORMS_H_
#define KORVA_TESTS_SUPPORT_ROUTE_LIST_FORMS_H_

#include <string>
#include <vector>

#include "pack/packed_files.h"
#include "pack/route_list.h"
#include "pack/route_table.h"

namespace korva {
namespace testing {

// The table of a list (its texts copied) and the list of a table.
void TableOfList(const pack::RouteList& list, pack::RouteTable& table);
void ListOfTable(const pack::RouteTable& table, pack::RouteList& list);

// Parses route list text as the packer does, into plain records.
bool ParseRouteList(const std::string& text, const std::string& source,
                    pack::RouteList& list, std::vector<std::string>& errors);

// Packs a copy of `list`; a route made in memory (line 0) is named in
// messages by its place in the list, counted from 1.
bool BuildDataFilesOf(const pack::RouteList& list, const std::string& source,
                      pack::PackedFiles& files, std::vector<std::string>& errors);

}  // namespace testing
}  // namespace korva

#endif  // KORVA_TESTS_SUPPORT_ROUTE_LIST_FORMS_H_
