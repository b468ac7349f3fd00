// SPDX-License-Identifier: MIT
// Route lists packed and then looked up with the library's own readers,
// search and composer: every callsign written is found, with every route
// in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/callsign_generator.h"
#include "pack/overlay_builder.h"
#include "pack/index_layout.h"
#include "pack/packer.h"
#include "pack/route_list.h"
#include "pack/route_table.h"
#include "tests/support/library_binding.h"
#include "tests/unit/pack_lookup_helper.h"
#include "tests/support/route_tables.h"

namespace korva {
namespace {

using pack::PackedFiles;
using pack::RouteTable;

// Each callsign's routes: their places in the list, in list order.
std::map<std::string, std::vector<std::size_t>> ByCallsign(const RouteTable& list) {
  std::map<std::string, std::vector<std::size_t>> routes;
  for (std::size_t i = 0; i < list.size(); ++i) routes[std::string(list.Callsign(i))].push_back(i);
  return routes;
}

// Looks every callsign of `list` up and compares the lines; also asks for
// near misses that are not in the list.
void ExpectEveryRouteShown(const RouteTable& list, const PackedFiles& files,
                           const std::string& what) {
  testing::PackedLookup lookup(files);
  auto routes = ByCallsign(list);
  for (const auto& call : routes) {
    std::int32_t result = 0;
    std::string lines = lookup.Lines(call.first, result);
    ASSERT_EQ(lines, testing::ExpectedLines(call.first, list, call.second))
        << what << ": callsign " << call.first;
    std::int32_t count = static_cast<std::int32_t>(call.second.size());
    ASSERT_EQ(count == 1 ? (result == 1 || result == -1) : result == count, true)
        << what << ": callsign " << call.first << " result " << result;
  }
  for (const auto& call : routes) {
    for (std::string missing : {call.first + "Q", call.first.substr(0, call.first.size() - 1)}) {
      if (missing.empty() || routes.count(missing)) continue;
      std::int32_t result = -5;
      lookup.Lines(missing, result);
      ASSERT_EQ(result, 0) << what << ": " << missing << " is not in the list";
    }
  }
}

class RandomRoutes {
 public:
  explicit RandomRoutes(std::uint32_t seed) : random_(seed) {}

  std::string From(const std::string& alphabet, std::size_t length) {
    std::string text;
    while (text.size() < length) text += alphabet[random_() % alphabet.size()];
    return text;
  }
  std::size_t Between(std::size_t low, std::size_t high) {
    return low + random_() % (high - low + 1);
  }

  std::string Callsign() {
    std::string call = From("ABDFGKNW", Between(1, 2)) + From("0123456789", 1) +
                       From("ABCXYZ", Between(0, 3));
    switch (random_() % 6) {
      case 0: return call + "/P";
      case 1: return call + From("0123456789", 1);
      case 2: return "VP2E/" + call;
      default: return call;
    }
  }

  struct Route {
    std::string text;
    bool not_via = false;
  };

  // Texts of every kind the packer chooses, none of which the composer
  // rewrites (no "H", "PIRATE", "CB)", " - " or leading "- ").
  Route MakeRoute() {
    Route route;
    const std::string six = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/";
    do {
      switch (random_() % 5) {
        case 0:
          route.text = From(six, Between(1, 8));
          break;
        case 1:
          route.text = From(six, 1) + From(six + " ,.", Between(7, 10)) + From(six, 1);
          break;
        case 2:
          route.text = From(six + "abcdefxyz ,.!'&", Between(13, 62)) + From("0123456789", 1);
          break;
        case 3:
          route.text = "via " + From(six, Between(3, 8));
          break;
        default:
          route.not_via = true;
          route.text = From(six, Between(1, 12));
      }
    } while (route.text == "H" || route.text.front() == ' ' || route.text.back() == ' ');
    return route;
  }

 private:
  std::mt19937 random_;
};

// A list of random callsigns with portable and digit variants of some
// (which sort between a callsign and its continuation key), one to four
// routes each, in shuffled order.
RouteTable RandomList(std::uint32_t seed) {
  RandomRoutes random(seed);
  RouteTable list;
  list.issue = static_cast<std::int32_t>(seed);
  list.label = "seed " + std::to_string(seed);
  std::vector<std::string> calls;
  std::size_t count = random.Between(1, seed < 30 ? 12 : 250);
  for (std::size_t k = 0; k < count; ++k) calls.push_back(random.Callsign());
  for (std::size_t k = 0; k < count / 3; ++k) {
    const std::string base = calls[random.Between(0, calls.size() - 1)];
    if (base.size() <= 10) calls.push_back(base + (k % 2 ? "/P" : "0"));
  }
  for (const std::string& call : calls) {
    std::size_t routes = random.Between(1, 4);
    for (std::size_t r = 0; r < routes; ++r) {
      const RandomRoutes::Route route = random.MakeRoute();
      list.AddCopy(call, route.text, route.not_via, 0);
    }
  }
  std::vector<std::uint32_t> order(list.size());
  std::iota(order.begin(), order.end(), 0u);
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  list.Reorder(std::move(order));
  return list;
}

TEST(PackRoundTrip, RandomListsThroughTheLookupDriver) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    const RouteTable list = RandomList(seed);
    PackedFiles files;
    std::vector<std::string> errors;
    ASSERT_TRUE(testing::BuildDataFilesOf(list, "random.txt", files, errors))
        << "seed " << seed << ": " << (errors.empty() ? "" : errors[0]);
    ExpectEveryRouteShown(list, files, "seed " + std::to_string(seed));
  }
}

TEST(PackRoundTrip, AParsedListGivenUpPacksToTheSameBytesAsOneKept) {
  // A list parsed into the compact form the tool packs (its routes
  // pointing into the text, callsigns upper-cased where they lie, put in
  // key order on the way) must give the files of the same list parsed and
  // packed as it stands, for lists with repeated routes and callsigns in
  // lower case too.
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    RouteTable list = RandomList(seed);
    for (std::size_t k = 0; k < list.size(); k += 3) {
      if (k % 2) {
        const std::string call(list.Callsign(k)), route(list.Text(k));
        list.AddCopy(call, route, list.NotVia(k), list.Line(k));
      }
      char* call = list.CallsignBytes(k);
      for (std::size_t i = 0; i < list.Callsign(k).size(); ++i)
        if (call[i] >= 'A' && call[i] <= 'Z' && (k + call[i]) % 2)
          call[i] = static_cast<char>(call[i] - 'A' + 'a');
    }
    const std::string text = pack::FormatRouteList(list);
    RouteTable parsed;
    pack::RouteTable table;
    std::vector<std::string> errors;
    ASSERT_TRUE(pack::ParseRouteTable(std::string(text), "l.txt", parsed, errors)) << errors[0];
    ASSERT_TRUE(pack::ParseRouteTable(std::string(text), "l.txt", table, errors)) << errors[0];
    EXPECT_EQ(table.warnings, parsed.warnings) << "seed " << seed;
    PackedFiles kept, given_up;
    // Kept: the routes copied out of the text, each callsign beside its
    // route, as a list made in memory holds them.
    ASSERT_TRUE(testing::BuildDataFilesOf(testing::AppendedCopy(parsed), "l.txt", kept, errors))
        << errors[0];
    ASSERT_TRUE(pack::BuildDataFiles(std::move(table), "l.txt", given_up, errors))
        << errors[0];
    EXPECT_EQ(given_up.catalogue, kept.catalogue) << "seed " << seed;
    EXPECT_TRUE(given_up.overlay == kept.overlay) << "seed " << seed;
  }
}

TEST(PackRoundTrip, ProbeRangeEndFollowsTheBisection) {
  // Worked by hand: with four entries the bounds are 18 and 23, the first
  // probe 20 (41 rounds to the even 20), then 19 in (18, 20) and 22 in
  // (20, 23) (43 rounds to the even 22), then 21 in (20, 22).
  const struct {
    std::int64_t count, entry, high;
  } rows[] = {{4, 20, 23}, {4, 19, 20}, {4, 22, 23}, {4, 21, 22}, {4, 23, 0}, {4, 18, 0},
              {1, 19, 20}, {2, 20, 21}, {2, 19, 20}, {0, 19, 0}};
  for (const auto& row : rows)
    EXPECT_EQ(pack::ProbeRangeEnd(row.count, row.entry), row.high)
        << row.count << " entries, entry " << row.entry;
}

TEST(PackRoundTrip, EveryMixOfCallsignsThatSortBetweenACallsignAndItsContinuation) {
  // "K1A:" sorts after "K1A/P", "K1A0" and "K1AB"'s neighbours; every mix
  // of route counts over these callsigns, with and without a NOT-via
  // further route, at several positions in the index (callsigns before and
  // after them shift the runs through the probe tree).
  const std::vector<std::string> universe = {"K1", "K1A", "K1A/P", "K1A0", "K1AB"};
  const std::pair<int, int> paddings[] = {{0, 0}, {1, 0}, {0, 1}, {2, 1},
                                          {3, 3}, {5, 2}, {8, 7}, {13, 0}};
  int lists = 0;
  for (int mix = 0; mix < 1024; ++mix) {
    for (bool not_via : {false, true}) {
      for (const auto& padding : paddings) {
        RouteTable list;
        list.issue = 5;
        list.label = "mix";
        for (int k = 0; k < padding.first; ++k)
          list.AddCopy("A" + std::to_string(k), "BEFORE", false, 0);
        for (std::size_t c = 0; c < universe.size(); ++c) {
          int routes = (mix >> (2 * c)) & 3;
          for (int r = 0; r < routes; ++r)
            list.AddCopy(universe[c], "R" + std::to_string(c) + std::to_string(r),
                         not_via && r == 1, 0);
        }
        for (int k = 0; k < padding.second; ++k)
          list.AddCopy("W" + std::to_string(k), "AFTER", false, 0);
        if (list.empty()) continue;
        PackedFiles files;
        std::vector<std::string> errors;
        ASSERT_TRUE(testing::BuildDataFilesOf(list, "mix", files, errors)) << errors[0];
        ExpectEveryRouteShown(list, files, "mix " + std::to_string(mix));
        ++lists;
      }
    }
  }
  EXPECT_GT(lists, 16000);
}

TEST(PackRoundTrip, GeneratedListParsesPacksAndLooksUp) {
  RouteTable generated = testing::GenerateRouteList(3000, 42);
  EXPECT_EQ(ByCallsign(generated).size(), 3000u);
  RouteTable again = testing::GenerateRouteList(3000, 42);
  ASSERT_EQ(again.size(), generated.size());
  for (std::size_t k = 0; k < generated.size(); ++k) {
    ASSERT_EQ(again.Callsign(k), generated.Callsign(k)) << k;
    ASSERT_EQ(again.Text(k), generated.Text(k)) << k;
    ASSERT_EQ(again.NotVia(k), generated.NotVia(k)) << k;
  }

  // Through the text format and back.
  RouteTable parsed;
  std::vector<std::string> errors;
  ASSERT_TRUE(pack::ParseRouteTable(pack::FormatRouteList(generated), "gen.txt", parsed, errors))
      << errors[0];
  ASSERT_EQ(parsed.size(), generated.size());

  PackedFiles files;
  ASSERT_TRUE(testing::BuildDataFilesOf(parsed, "gen.txt", files, errors)) << errors[0];
  testing::PackedLookup lookup(files);
  for (const auto& call : ByCallsign(generated)) {
    std::int32_t result = 0;
    std::string lines = lookup.Lines(call.first, result);
    std::string want;
    for (std::size_t route : call.second) {
      const std::string text = generated.Text(route) == "H" ? "Home Call"
                                                             : std::string(generated.Text(route));
      want += generated.NotVia(route) ? " " + call.first + " is NOT via " + text + ".\r\n"
                                      : text + "\r\n";
    }
    ASSERT_EQ(lines, want) << call.first;
  }
}

TEST(PackRoundTrip, ThroughTheExportsOnDisk) {
  // The real files in a real directory, read by the library as a host
  // loads it (natively the shared library, under Wine KORVA32.DLL).
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("korva-pack-exports-" + std::to_string(std::random_device{}()));
  fs::remove_all(dir);
  const fs::path saved_current = fs::current_path();
  const std::string text =
      "issue: 31\n"
      "label: April 2024, Korva test\n"
      "k1abc w1xyz\n"
      "K1ABC @ BUREAU\n"
      "K1ABC/P direct to P.O. Box 12, Springfield\n"
      "K1ABC0 VIA K1ABC\n"
      "K1ABC LOTW\n";
  std::vector<std::string> errors;
  ASSERT_TRUE(pack::PackRouteListText(text, "exports.txt", dir.string(), errors)) << errors[0];

  const LibraryBinding& korva = testing::Korva();
  ASSERT_EQ(korva.KvSetPath(dir.string().c_str()), 1);
  std::vector<char> answer(4096, '\0');
  EXPECT_EQ(korva.KvFindFull("K1ABC", answer.data()), 3);
  EXPECT_EQ(std::string(answer.data()),
            "Korva QSL Manager List, Issue 31, April 2024, Korva test\r\n"
            "w1xyz\r\n K1ABC is NOT via BUREAU.\r\nLOTW\r\n");  // routes keep their case
  EXPECT_EQ(korva.KvFindMgr("k1abc/p", answer.data()), 1);  // a text block
  EXPECT_EQ(korva.KvFindMgr("K1ABC0", answer.data()), -1);
  EXPECT_EQ(korva.KvFindMgr("K1AB", answer.data()), 0);
  // A lookup leaves the data directory the current one, which Windows
  // will not remove.
  fs::current_path(saved_current);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace korva
