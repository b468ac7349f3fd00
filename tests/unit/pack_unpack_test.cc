// SPDX-License-Identifier: MIT
// The route list read back out of packed data files: the same routes, in
// the same order within each callsign, and the proof that packing it again
// answers every callsign as before. Hand-made overlays that a route list
// cannot express are the tool test's (tests/tool/cli_test.sh).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/overlay_opening.h"
#include "data/overlay_reader.h"
#include "tests/support/callsign_generator.h"
#include "pack/overlay_builder.h"
#include "pack/list_rules.h"
#include "pack/list_unpacker.h"
#include "pack/route_table.h"
#include "tests/support/route_tables.h"

namespace korva {
namespace {

using pack::PackedFiles;
using pack::RouteTable;

// Per callsign (upper-cased), its routes in order: "@TEXT" for NOT via.
std::map<std::string, std::vector<std::string>> ByCallsign(const RouteTable& list) {
  std::map<std::string, std::vector<std::string>> routes;
  for (std::size_t i = 0; i < list.size(); ++i)
    routes[pack::UpperCaseCallsign(std::string(list.Callsign(i)))].push_back(
        (list.NotVia(i) ? "@" : "") + std::string(list.Text(i)));
  return routes;
}

struct OpenedPair {
  OpenedOverlay overlay;
  ReadBuffers buffers;
  explicit OpenedPair(const PackedFiles& files) {
    EXPECT_EQ(OpenOverlayOfPair(files.values, BytesSource(files.overlay), overlay, buffers),
              OverlayOpening::kOpened);
  }
};

void ExpectUnpackedAsPacked(const RouteTable& original, const std::string& what) {
  SCOPED_TRACE(what);
  PackedFiles files;
  std::vector<std::string> errors;
  ASSERT_TRUE(testing::BuildDataFilesOf(original, what, files, errors)) << errors[0];
  OpenedPair pair(files);
  RouteTable unpacked;
  pack::UnpackReport report;
  pack::UnpackRouteList(pair.overlay, pair.buffers, files.values, files.values.EntryCount, unpacked, report);
  EXPECT_TRUE(report.losses.empty()) << report.losses[0];
  EXPECT_EQ(unpacked.issue, original.issue);
  EXPECT_EQ(unpacked.label, original.label);
  EXPECT_EQ(unpacked.char_base, original.char_base);
  EXPECT_EQ(ByCallsign(unpacked), ByCallsign(original));
  EXPECT_EQ(report.fillers, files.fillers);

  EXPECT_TRUE(pack::ProveRouteList(pair.overlay, pair.buffers, files.values, unpacked, report))
      << report.losses[0];
  EXPECT_EQ(report.compared, files.callsigns + 1);  // and one callsign of neither
}

TEST(PackUnpack, RandomListsComeBackRouteForRoute) {
  for (std::uint32_t seed : {1u, 7u, 2024u})
    ExpectUnpackedAsPacked(testing::GenerateRouteList(1500, seed), "seed " + std::to_string(seed));
}

TEST(PackUnpack, EveryKindOfEntryComesBack) {
  // Inline, short and text blocks, NOT-via first and later, the rewritten
  // texts (H, PIRATE, CB), "- " routes, callsigns whose further routes
  // stand under equal keys because another callsign sorts between, a
  // 63-character route, a route that begins with '#', and another base.
  for (const char* base : {"", "charbase: 31\n"}) {
    const std::string text =
        std::string("issue: 77\nlabel: Every kind, with commas\n") + base +
        "K1ABC W1XYZ\nK1ABC @ BUREAU\nK1ABC direct to P.O. Box 12, Springfield\n"
        "K1ABC/P QRP ONLY\nK1ABC0 - via the bureau - or direct\n"
        "K1ABC - only direct\nK2A @ LOTW\nK2A H\nK3B PIRATE\nK4C XYZ(95CB)\n"
        "K5D " + std::string(62, 'x') + "1\nK6E #1 manager\nVP2E/W1AW VIA K1ABCDE\n"
        "DL1ABC H\nDL1ABC @ DIRECT\nDL1ABC W9XYZ\n";
    RouteTable list;
    std::vector<std::string> errors;
    ASSERT_TRUE(pack::ParseRouteTable(std::string(text), "every.txt", list, errors)) << errors[0];
    ExpectUnpackedAsPacked(list, base);
  }
}

}  // namespace
}  // namespace korva
