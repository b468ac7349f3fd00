// SPDX-License-Identifier: MIT
#include "tests/support/route_tables.h"

#include <utility>

#include "pack/overlay_builder.h"

namespace korva {
namespace testing {

// Rebuilds a table route by route through AddCopy, where BuildDataFilesOf below uses the copy
// constructor. Routes keep their order and line numbers, so the result can be compared with the
// source by index.
pack::RouteTable AppendedCopy(const pack::RouteTable& table) {
  pack::RouteTable copy;
  copy.issue = table.issue;
  copy.label = table.label;
  copy.made = table.made;
  copy.char_base = table.char_base;
  copy.warnings = table.warnings;
  copy.Reserve(table.size());
  for (std::size_t i = 0; i < table.size(); ++i)
    copy.AddCopy(table.Callsign(i), table.Text(i), table.NotVia(i), table.Line(i));
  return copy;
}

// The temporary copy is what the packer consumes, which leaves `list` intact for comparison
// afterwards.
bool BuildDataFilesOf(const pack::RouteTable& list, const std::string& source,
                      pack::PackedFiles& files, std::vector<std::string>& errors) {
  return pack::BuildDataFiles(pack::RouteTable(list), source, files, errors);
}

}  // namespace testing
}  // namespace korva
