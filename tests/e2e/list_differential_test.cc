// SPDX-License-Identifier: MIT
// The two interfaces side by side: random route lists packed by the packer,
// random callsigns asked of each through the five exports and through a
// list, both modes; every answer and result must be the same bytes. The
// callsigns mix keys of the list with near misses (a letter more or less,
// another case, blanks around, a continuation's ":") and noise, since the
// search and the composer differ most at the edges of a key.
//
// A failing case prints the list's seed and the callsign, so that it can
// be replayed alone with --gtest_random_seed or by reading the seed here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "api/korva_list.h"
#include "pack/packer.h"
#include "tests/support/library_binding.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::Korva;

const int kLists = 24;
const int kQueriesPerList = 160;

std::string RandomCallsign(std::mt19937& random) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/";
  std::uniform_int_distribution<int> length(1, 10);
  std::uniform_int_distribution<int> pick(0, sizeof kChars - 2);
  std::string call;
  const int n = length(random);
  for (int i = 0; i < n; ++i) call += kChars[pick(random)];
  return call;
}

// Route texts of every kind the packer makes and the composer rewrites.
std::string RandomRoute(std::mt19937& random) {
  static const char* const kFixed[] = {
      "H",          "PIRATE",          "QX5(97CB)",       "- VIA W1AW",
      "@ BURO",     "A - B",           "A - B - C",       "VIA K1ABC",
      "LOTW ONLY",  "Direct only",     "QSL via eQSL - no paper - thanks",
      "@ OLD MGR BOX3",          "QA9ZZ (95CB) after 1995",
  };
  std::uniform_int_distribution<int> kind(0, 3);
  if (kind(random) < 2) {
    std::uniform_int_distribution<int> pick(0, sizeof kFixed / sizeof kFixed[0] - 1);
    return kFixed[pick(random)];
  }
  // A free text of blanks, capitals, small letters, digits and marks, up
  // to 62 characters (the 63rd of a text block holds only six bits).
  static const char kText[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz0123456789-,./()";
  std::uniform_int_distribution<int> length(1, 62);
  std::uniform_int_distribution<int> pick(0, sizeof kText - 2);
  std::string text;
  const int n = length(random);
  for (int i = 0; i < n; ++i) text += kText[pick(random)];
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos || text[first] == '@') return "X" + text;
  return text;
}

struct RandomList {
  std::string text;
  std::vector<std::string> calls;
};

RandomList MakeList(std::mt19937& random, int issue) {
  RandomList list;
  std::uniform_int_distribution<int> count(1, 90);
  std::uniform_int_distribution<int> routes(1, 4);
  std::uniform_int_distribution<int> coin(0, 9);
  list.text = "issue: " + std::to_string(issue) + "\nlabel: " +
              (coin(random) < 5 ? "Random, list " + std::to_string(issue)
                                : std::string("")) +
              "\n";
  const int n = count(random);
  for (int i = 0; i < n; ++i) {
    std::string call = RandomCallsign(random);
    // Now and then a portable or a prefix of another callsign, which
    // sorts between a key and its continuations.
    if (coin(random) == 0 && !list.calls.empty() && list.calls.back().size() <= 8)
      call = list.calls.back() + "/P";
    list.calls.push_back(call);
    const int r = routes(random);
    for (int k = 0; k < r; ++k) list.text += call + " " + RandomRoute(random) + "\n";
  }
  return list;
}

std::string RandomQuery(std::mt19937& random, const RandomList& list) {
  std::uniform_int_distribution<int> kind(0, 11);
  std::uniform_int_distribution<std::size_t> pick(0, list.calls.size() - 1);
  std::string call = list.calls[pick(random)];
  switch (kind(random)) {
    case 0: return call.substr(0, call.size() - 1);
    case 1: return call + "A";
    case 2: return call + ":";
    case 3: {
      std::string lower = call;
      for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      return lower;
    }
    case 4: return "  " + call + " ";
    case 5: return "\t" + call;
    case 6: return RandomCallsign(random);
    case 7: return std::string(static_cast<std::size_t>(kind(random) % 3), ' ');
    default: return call;
  }
}

struct Answer {
  std::int32_t result = 0;
  std::string text;
};

Answer ThroughExports(const std::string& call, bool full) {
  std::vector<char> buffer(1 << 16, '\0');
  Answer a;
  a.result = full ? Korva().KvFindFull(call.c_str(), buffer.data())
                  : Korva().KvFindMgr(call.c_str(), buffer.data());
  a.text = buffer.data();
  return a;
}

Answer ThroughList(korva_list* list, const std::string& call, bool full) {
  // Start small, so that every long answer also takes the way through
  // KORVA_TOOSMALL.
  std::vector<char> buffer(64);
  std::size_t length = 0;
  Answer a;
  int status = korva_lookup(list, call.c_str(), full ? KORVA_FULL : KORVA_BRIEF,
                            buffer.data(), buffer.size(), &length, &a.result);
  if (status == KORVA_TOOSMALL) {
    buffer.assign(length + 1, '\0');
    status = korva_lookup(list, call.c_str(), full ? KORVA_FULL : KORVA_BRIEF,
                          buffer.data(), buffer.size(), &length, &a.result);
  }
  EXPECT_EQ(status, KORVA_OK);
  a.text.assign(buffer.data(), status == KORVA_OK ? length : 0);
  return a;
}

TEST(ListDifferential, RandomListsAndCallsignsGiveTheSameAnswers) {
  const fs::path saved = fs::current_path();
  const fs::path base = fs::absolute(saved / "list_differential_data");
  fs::remove_all(base);
  std::mt19937 random(20240315);
  int packed = 0;
  for (int n = 0; n < kLists; ++n) {
    const std::uint32_t seed = random();
    std::mt19937 list_random(seed);
    const RandomList list = MakeList(list_random, 100 + n);
    const fs::path dir = base / std::to_string(n);
    fs::create_directories(dir);
    std::vector<std::string> errors;
    if (!pack::PackRouteListText(list.text, "random.txt", dir.string(), errors)) {
      // The generator can write a route the packer cannot hold (a long
      // callsign with a text block); such a list is not a case.
      if (std::getenv("KORVA_SHOW_REFUSALS"))
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
      continue;
    }
    ++packed;
    ASSERT_EQ(Korva().KvSetPath(dir.string().c_str()), 1);
    korva_list* handle = nullptr;
    ASSERT_EQ(korva_open(dir.string().c_str(), &handle), KORVA_OK);
    for (int q = 0; q < kQueriesPerList; ++q) {
      const std::string call = RandomQuery(list_random, list);
      const bool full = (q & 1) != 0;
      SCOPED_TRACE("list seed " + std::to_string(seed) + ", callsign '" + call +
                   "', " + (full ? "full" : "brief"));
      const Answer exports = ThroughExports(call, full);
      const Answer listed = ThroughList(handle, call, full);
      ASSERT_EQ(listed.result, exports.result);
      ASSERT_EQ(listed.text, exports.text);
    }
    korva_close(handle);
  }
  EXPECT_GE(packed, kLists / 2) << "the generator makes too few packable lists";
  fs::current_path(saved);
  std::error_code ignored;
  fs::remove_all(base, ignored);
}

}  // namespace
}  // namespace korva
