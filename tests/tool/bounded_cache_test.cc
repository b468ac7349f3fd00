// SPDX-License-Identifier: MIT
// The batch commands' cache: what goes in comes back byte for byte, and
// it never holds more than its budget, however many keys a run brings.
#include "tools/korva/support/bounded_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace korva {
namespace tool {
namespace {

std::string Text(const CachedValue& value) { return std::string(value.text); }

TEST(BoundedCacheTest, GivesBackWhatWasKept) {
  struct Case {
    std::string key;
    std::int32_t number;
    std::string text;
  } cases[] = {
      {"K1ABC", -1, "Korva QSL Manager List, Issue 7\r\nW1XYZ\r\n"},
      {"k1abc", 0, "K1ABC not found\r\n"},  // keys are bytes: case counts
      {"K1ABC ", 2, "two\r\nlines\r\n"},
      {"", 303, "No Callsign Entered!"},
      {"Q", 7, std::string("nul\0inside", 10)},
      {"EMPTY", 5, ""},
      {std::string(300, 'X'), 12, std::string(5000, 'y')},
  };
  BoundedCache cache(1 << 20);
  for (const Case& c : cases) cache.Insert(c.key, c.number, c.text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    CachedValue value;
    ASSERT_TRUE(cache.Find(c.key, value));
    EXPECT_EQ(c.number, value.number);
    EXPECT_EQ(c.text, Text(value));
  }
  CachedValue value;
  EXPECT_FALSE(cache.Find("K1AB", value));
  EXPECT_FALSE(cache.Find("K1ABCD", value));
  cache.Clear();
  EXPECT_FALSE(cache.Find("K1ABC", value));
  EXPECT_EQ(0u, cache.Size());
}

// A million-callsign list, each named once: the cache stays within its
// budget, keeps the latest keys, lets the earliest go, and a key asked for
// again and again stays through every change of generation.
TEST(BoundedCacheTest, StaysWithinItsBudget) {
  const std::size_t budget = 256 * 1024;
  BoundedCache cache(budget);
  cache.Insert("HOT", 42, "the station worked every hour");
  std::size_t most = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::string key = "QA" + std::to_string(i);
    cache.Insert(key, i, "Korva QSL Manager List, Issue 7, Test list\r\nVIA " + key + "\r\n");
    most = std::max(most, cache.Bytes());
    ASSERT_LE(cache.Bytes(), budget) << "after " << key;
    if (i % 500 == 0) {
      CachedValue hot;
      ASSERT_TRUE(cache.Find("HOT", hot)) << "after " << key;
      EXPECT_EQ(42, hot.number);
      EXPECT_EQ("the station worked every hour", Text(hot));
    }
  }
  EXPECT_GT(most, budget / 2);  // the budget is used, not a fraction of it
  CachedValue value;
  ASSERT_TRUE(cache.Find("QA199999", value));
  EXPECT_EQ(199999, value.number);
  EXPECT_EQ("Korva QSL Manager List, Issue 7, Test list\r\nVIA QA199999\r\n", Text(value));
  EXPECT_FALSE(cache.Find("QA0", value));
  EXPECT_LT(cache.Size(), 200000u / 10);
}

// An old entry asked for again moves to the young generation and comes
// back whole even when that move drops the old generation it came from.
TEST(BoundedCacheTest, AnOldEntryAskedForAgainComesBackWhole) {
  const std::size_t budget = 64 * 1024;
  BoundedCache cache(budget);
  int found = 0;
  for (int i = 0; i < 100000; ++i) {
    const std::string key = "K" + std::to_string(i);
    const std::string text(40 + i % 7, static_cast<char>('a' + i % 26));
    cache.Insert(key, i, text);
    if (i < 10) continue;
    // Ask for an entry a few hundred back: often in the old generation.
    const int back = i - 10 - (i * 7919) % 300;
    if (back < 0) continue;
    CachedValue value;
    if (!cache.Find("K" + std::to_string(back), value)) continue;
    ASSERT_EQ(back, value.number);
    ASSERT_EQ(std::string(40 + back % 7, static_cast<char>('a' + back % 26)), Text(value));
    ++found;
  }
  EXPECT_GT(found, 10000);
}

TEST(BoundedCacheTest, AnEntryLargerThanAGenerationIsNotKept) {
  BoundedCache cache(64 * 1024);
  cache.Insert("BIG", 1, std::string(40 * 1024, 'x'));
  cache.Insert("SMALL", 2, "kept");
  CachedValue value;
  EXPECT_FALSE(cache.Find("BIG", value));
  ASSERT_TRUE(cache.Find("SMALL", value));
  EXPECT_EQ("kept", Text(value));
}

}  // namespace
}  // namespace tool
}  // namespace korva
