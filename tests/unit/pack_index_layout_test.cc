// SPDX-License-Identifier: MIT
// The index layout on small lists worked by hand through the bisection's
// probe tree: where fillers go, what their keys are, and the order in which
// the index walk hands out the planned entries and the fillers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pack/index_layout.h"

namespace korva {
namespace {

using pack::CallsignEntries;
using pack::IndexLayout;
using pack::IndexSlot;

struct Callsign {
  std::string key;
  int routes;
  bool equal_keys;
};

TEST(PackIndexLayout, FillersGoWhereTheProbesWouldMissARunsFirstEntry) {
  const struct {
    const char* what;
    std::vector<Callsign> callsigns;
    std::int32_t char_base;
    std::int64_t entries;
    std::vector<IndexSlot> slots;  // planned entry n as n, filler k as -(k + 1)
    std::vector<std::string> filler_keys;
  } rows[] = {
      // Four entries 19 to 22: probes 20 in (18, 23), 19, 22 in (20, 23),
      // 21. The run of B starts at 20, the root, and ends below 23.
      {"run at the root", {{"A", 1, false}, {"B", 3, true}}, 32, 4, {0, 1, 2, 3}, {}},
      // Three entries: entry 19 is probed in (18, 20), so a run of two
      // there would end at its H. One filler in front ("the blank alone")
      // makes four entries; the run then starts at the root 20 of (18, 23).
      {"filler at the start",
       {{"B", 2, true}, {"C", 1, false}},
       32,
       4,
       {-1, 0, 1, 2},
       {" "}},
      {"the filler at the start is the character base",
       {{"B", 2, true}, {"C", 1, false}},
       33,
       4,
       {-1, 0, 1, 2},
       {"!"}},
      // Six entries: 22 in (18, 25), 20, 19, 21, 24 in (22, 25), 23 in
      // (22, 24). E's run at 23 would end at its H 24; with a filler "D "
      // in front of it and seven entries (22 in (18, 26), 24 in (22, 26))
      // it starts at 24 and ends at 25, below 26.
      {"filler in the middle keyed after the entry in front",
       {{"A", 1, false}, {"B", 1, false}, {"C", 1, false}, {"D", 1, false}, {"E", 2, true}},
       32,
       7,
       {0, 1, 2, 3, -1, 4, 5},
       {"D "}},
      // Continuation keys never need a filler.
      {"continuation keys", {{"K1A", 3, false}, {"K1B", 2, false}}, 32, 5, {0, 1, 2, 3, 4}, {}},
      {"no callsigns", {}, 32, 0, {}, {}},
  };
  for (const auto& row : rows) {
    std::vector<CallsignEntries> callsigns;
    std::vector<std::string> keys;  // of the planned entries
    for (const Callsign& c : row.callsigns) {
      CallsignEntries entries;
      entries.count = static_cast<std::uint8_t>(c.routes);
      entries.equal_keys = c.equal_keys;
      callsigns.push_back(entries);
      for (int r = 0; r < c.routes; ++r)
        keys.push_back(r == 0 || c.equal_keys ? c.key : c.key + ":");
    }
    const pack::PlannedKey key_of = [&keys](std::int64_t planned) {
      return keys.at(static_cast<std::size_t>(planned));
    };
    IndexLayout layout;
    ASSERT_TRUE(pack::LayOutIndex(callsigns, key_of, row.char_base, layout)) << row.what;
    EXPECT_EQ(layout.entries, row.entries) << row.what;
    EXPECT_EQ(layout.filler_keys, row.filler_keys) << row.what;
    pack::IndexWalk walk(layout);
    std::vector<IndexSlot> slots;
    for (std::int64_t n = 0; n < layout.entries; ++n) slots.push_back(walk.Next());
    EXPECT_EQ(slots, row.slots) << row.what;
  }
}

}  // namespace
}  // namespace korva
