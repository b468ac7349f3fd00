// SPDX-License-Identifier: MIT
// The harvest's table of stations: callsigns packed into 64-bit keys
// (worked out by hand), and the whole table held against the first,
// simpler table (harvest_table_reference.h) on made-up QSOs: the same
// stations in the same order, each with the same evidence.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/tool/harvest_table_reference.h"
#include "tools/korva/support/harvest_table.h"

namespace korva {
namespace tool {
namespace {

TEST(HarvestTableKeys, CallsignsPackIntoKeysAndBack) {
  // A to Z are 1 to 26, 0 to 9 are 27 to 36, '/' is 37; base 38.
  struct Case {
    const char* call;
    std::uint64_t key;
  } const cases[] = {
      {"A", 1},
      {"Z", 26},
      {"0", 27},
      {"/", 37},
      {"AA", 39},
      {"K1A", 11ull * 38 * 38 + 28 * 38 + 1},
      {"////////////", 9065737908494995455ull},  // 38^12 - 1: the largest key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HarvestTable::KeyOfCall(c.call), c.key) << c.call;
    EXPECT_EQ(HarvestTable::CallOfKey(c.key), c.call) << c.call;
  }
  for (const char* odd : {"", "ABCDEFGHIJKLM", "k1abc", "K1-ABC", "K1 ABC"})
    EXPECT_EQ(HarvestTable::KeyOfCall(odd), HarvestTable::kNoKey) << odd;
}

std::string MadeUpCall(std::mt19937& random) {
  static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/";
  const unsigned kind = random() % 100;
  std::string call;
  // Most of 3 to 7 characters; some of the full 12; a few no key holds.
  const std::size_t length = kind < 90 ? 3 + random() % 5 : kind < 97 ? 12 : 13 + random() % 3;
  for (std::size_t i = 0; i < length; ++i) call += kCharacters[random() % 37];
  if (kind == 99) call[0] = '-';
  return call;
}

void ExpectSameEvidence(const Evidence& a, const std::string& a_manager, const Evidence& b,
                        const std::string& b_manager, const std::string& call) {
  EXPECT_EQ(a_manager, b_manager) << call;
  EXPECT_EQ(a.qsos, b.qsos) << call;
  EXPECT_EQ(a.spots, b.spots) << call;
  EXPECT_EQ(a.confirmed, b.confirmed) << call;
  EXPECT_EQ(a.logs, b.logs) << call;
  EXPECT_EQ(a.spot_files, b.spot_files) << call;
  EXPECT_EQ(a.first, b.first) << call;
  EXPECT_EQ(a.last, b.last) << call;
}

TEST(HarvestTableKeys, TheTableHoldsWhatTheReferenceHolds) {
  std::mt19937 random(25);
  std::vector<std::string> calls, managers;
  for (int i = 0; i < 30000; ++i) calls.push_back(MadeUpCall(random));
  for (int i = 0; i < 400; ++i) managers.push_back(MadeUpCall(random));
  HarvestTable table;
  ReferenceTable reference;
  for (int i = 0; i < 300000; ++i) {
    // A few stations often, most rarely; most with one or two managers.
    const std::size_t station = random() % 4 == 0 ? random() % 50 : random() % calls.size();
    const std::size_t manager = random() % 8 == 0 ? random() % managers.size()
                                                  : (station * 7 + random() % 2) % managers.size();
    const std::int32_t date =
        random() % 10 == 0 ? 0 : 20000101 + static_cast<std::int32_t>(random() % 250000);
    const SourceKind kind = random() % 3 == 0 ? SourceKind::kSpots : SourceKind::kLog;
    const std::uint32_t source = static_cast<std::uint32_t>(i / 20000);
    const bool confirmed = random() % 5 == 0;
    table.Add(calls[station], managers[manager], date, kind, source, confirmed);
    reference.Add(calls[station], managers[manager], date, kind, source, confirmed);
  }
  const std::vector<Station>& expected = reference.stations();
  ASSERT_EQ(table.StationCount(), expected.size());
  for (std::size_t n = 0; n < expected.size(); ++n) {
    const Station got = table.StationAt(n);
    ASSERT_EQ(got.call, expected[n].call) << n;
    ASSERT_EQ(got.seen.size(), expected[n].seen.size()) << got.call;
    for (std::size_t e = 0; e < got.seen.size(); ++e)
      ExpectSameEvidence(got.seen[e], table.Manager(got.seen[e].manager), expected[n].seen[e],
                         reference.Manager(expected[n].seen[e].manager), got.call);
  }
}

}  // namespace
}  // namespace tool
}  // namespace korva
