// SPDX-License-Identifier: MIT
// A host that looks callsigns up in a loop while lists are packed into its
// data directory, and counts every answer that does not belong wholly to
// one list.
//
//   switch_lookup_host DIR SECONDS
//
// The lists are those switch_under_lookups.sh writes (switch_expected.h).
// Prints one line of counts; exits 0 when every answer was whole and both
// lists were seen.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/publish/switch_expected.h"
#include "tests/support/library_binding.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: switch_lookup_host DIR SECONDS\n");
    return 2;
  }
  const korva::LibraryBinding& korva = korva::testing::Korva();
  if (korva.KvSetPath(argv[1]) != 1) {
    std::fprintf(stderr, "switch_lookup_host: no usable catalogue in %s\n", argv[1]);
    return 2;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(
                                                          static_cast<long>(1000 * std::atof(argv[2])));
  std::vector<char> answer(1 << 16);
  long lookups = 0, a = 0, b = 0, mixed = 0, no_database = 0, bad_overlay = 0;
  int shown = 0;
  for (int i = 0; std::chrono::steady_clock::now() < end; i = (i + 37) % 600) {
    const std::string call = "QA" + std::to_string(i);
    answer[0] = '\0';
    const std::int32_t result = korva.KvFindMgr(call.c_str(), answer.data());
    ++lookups;
    const std::string text = answer.data();
    bool whole = false;
    if (result == 301) {
      ++no_database;
    } else if (result == 302) {
      ++bad_overlay;
    } else {
      const long issue = korva::testing::IssueOfAnswer(text);
      whole = korva::testing::IsWholeSwitchAnswer(text, result, i);
      if (whole) ++(issue % 2 == 0 ? a : b);
      if (!whole) ++mixed;
    }
    if ((result == 301 || result == 302 || !whole) && shown < 5) {
      ++shown;
      std::fprintf(stderr, "switch_lookup_host: %s: result %d: %s\n", call.c_str(),
                   static_cast<int>(result), text.c_str());
    }
  }
  std::printf("lookups %ld, list A %ld, list B %ld, mixed %ld, 301 %ld, 302 %ld\n", lookups, a,
              b, mixed, no_database, bad_overlay);
  return mixed == 0 && no_database == 0 && bad_overlay == 0 && a > 0 && b > 0 ? 0 : 1;
}
