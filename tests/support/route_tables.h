// SPDX-License-Identifier: MIT
// Route tables for the tests: the same routes laid out as a list made in
// memory holds them, and packing a copy of a table that stays to compare.
#ifndef KORVA_TESTS_SUPPORT_ROUTE_TABLES_H_
#define KORVA_TESTS_SUPPORT_ROUTE_TABLES_H_

#include <string>
#include <vector>

#include "pack/packed_files.h"
#include "pack/route_table.h"

namespace korva {
namespace testing {

// The settings and routes of `table`, each route's callsign and text
// appended anew (RouteTable::AddCopy), lines kept.
pack::RouteTable AppendedCopy(const pack::RouteTable& table);

// Packs a copy of `list`; a route made in memory (line 0) is named in
// messages by its place in the list, counted from 1.
bool BuildDataFilesOf(const pack::RouteTable& list, const std::string& source,
                      pack::PackedFiles& files, std::vector<std::string>& errors);

}  // namespace testing
}  // namespace korva

#endif  // KORVA_TESTS_SUPPORT_ROUTE_TABLES_H_
