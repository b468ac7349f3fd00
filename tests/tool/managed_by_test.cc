// SPDX-License-Identifier: MIT
// The reverse lookup's walk over the index against the route list it was
// packed from: for several managers of a made-up list of thousands of
// callsigns, every route that names the manager, via and NOT via, and no
// other.
#include "examine/managed_by.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/overlay_opening.h"
#include "format/text_rules.h"
#include "pack/packed_files.h"
#include "pack/route_list.h"
#include "tests/support/callsign_generator.h"
#include "pack/route_table.h"
#include "tests/support/route_tables.h"

namespace korva {
namespace {

using Found = std::vector<std::pair<std::string, std::string>>;  // callsign, kind

// What a lookup of each route's callsign shows for the route, read by the
// decoder: the routes of the list that name `manager`.
Found FromTheList(const pack::RouteTable& list, const std::string& manager) {
  Found found;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string call = LookedUpCallsign(std::string(list.Callsign(i)));
    const std::string text(list.Text(i));
    const std::string line = list.NotVia(i) ? " " + call + " is NOT via " + text + "." : text;
    const std::vector<inspect::DecodedRoute> routes = inspect::RoutesOfAnswer({line}, call);
    if (routes[0].manager != manager) continue;
    if (routes[0].kind != inspect::RouteKind::kVia && routes[0].kind != inspect::RouteKind::kNotVia)
      continue;
    found.emplace_back(call, inspect::RouteKindName(routes[0].kind));
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(ManagedBy, EveryRouteNamingTheManagerAndNoOther) {
  pack::RouteTable generated = testing::GenerateRouteList(4000, 11);
  generated.issue = 3;
  generated.label = "Managers";
  // A NOT-via manager beside a via one, and a manager in lower case, by hand.
  generated.AddCopy("QA1XX", "QA9MGR", false, 0);
  generated.AddCopy("QA1XX", "QA8BAD", true, 0);
  // A dated route, as a route list gives it.
  std::vector<std::string> errors;
  pack::RouteTable list;
  ASSERT_TRUE(pack::ParseRouteTable(
      pack::FormatRouteList(generated) + "QA2XX  QA8BAD  [from 2010-01-01]\n", "managers",
      list, errors))
      << errors[0];
  pack::PackedFiles files;
  ASSERT_TRUE(testing::BuildDataFilesOf(list, "managers", files, errors)) << errors[0];
  inspect::ReadablePair pair;
  ASSERT_EQ(OverlayOpening::kOpened, OpenOverlayOfPair(files.values, BytesSource(files.overlay),
                                                       pair.overlay, pair.buffers));
  pair.entries = files.values.EntryCount;

  std::map<std::string, int> named;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string route(list.Text(i));
    std::string text = route.compare(0, 4, "VIA ") == 0 ? route.substr(4) : route;
    ++named[text.substr(0, text.find_first_of(" ,"))];
  }
  std::vector<std::string> managers = {"QA9MGR", "QA8BAD"};
  for (const auto& [word, count] : named)
    if (count > 5 && managers.size() < 6 && word.find_first_of("0123456789") != std::string::npos)
      managers.push_back(word);
  ASSERT_GT(managers.size(), 3u);
  for (const std::string& manager : managers) {
    SCOPED_TRACE(manager);
    inspect::ManagedBy found;
    std::string asked = manager;
    std::transform(asked.begin(), asked.end(), asked.begin(), [](char c) {
      return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    inspect::FindManagedCallsigns(pair, " " + asked, found);
    Found walked;
    for (const inspect::ManagedCallsign& one : found.callsigns)
      walked.emplace_back(one.callsign, inspect::RouteKindName(one.route.kind));
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(FromTheList(list, manager), walked);
    EXPECT_FALSE(walked.empty());
  }
  inspect::ManagedBy bad;
  inspect::FindManagedCallsigns(pair, "QA8BAD", bad);
  ASSERT_EQ(2u, bad.callsigns.size());
  EXPECT_EQ("not-via", std::string(inspect::RouteKindName(bad.callsigns[0].route.kind)));
  EXPECT_EQ("QA2XX", bad.callsigns[1].callsign);
  EXPECT_EQ("2010-01-01", bad.callsigns[1].route.from);
  EXPECT_EQ("QA8BAD (QSOs from 2010-01-01)", bad.callsigns[1].line);
}

}  // namespace
}  // namespace korva
