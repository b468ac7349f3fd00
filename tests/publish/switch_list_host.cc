// SPDX-License-Identifier: MIT
// A host that keeps one list of the handle interface open while lists are
// packed into its data directory, and looks callsigns up through it in a
// loop, reopening it now and then as a host that wants new issues does.
//
//   switch_list_host DIR SECONDS
//
// The lists are those switch_under_lookups.sh writes (see
// switch_expected.h). Between two reopens every answer must come from one
// and the same issue, the one the list opened (a snapshot), and be whole;
// every reopen must succeed, whatever the packer is doing at the time.
// Prints one line of counts; exits 0 when all of that held and the list
// saw both kinds of list.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/korva_list.h"
#include "tests/publish/switch_expected.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: switch_list_host DIR SECONDS\n");
    return 2;
  }
  korva_list* list = nullptr;
  int status = korva_open(argv[1], &list);
  if (status != KORVA_OK) {
    std::fprintf(stderr, "switch_list_host: %s: %s\n", argv[1], korva_errstr(status));
    return 2;
  }
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<long>(1000 * std::atof(argv[2])));
  std::vector<char> answer(1 << 16);
  long lookups = 0, a = 0, b = 0, mixed = 0, other_issue = 0, failed = 0;
  long reopens = 0, reopen_failures = 0;
  long snapshot_issue = -1;  // the issue of the first answer since the last (re)open
  int shown = 0;
  for (int i = 0; std::chrono::steady_clock::now() < end; i = (i + 37) % 600) {
    // Reopened every 50 lookups: often enough to meet the packer mid-switch.
    if (lookups > 0 && lookups % 50 == 0) {
      ++reopens;
      status = korva_reopen(list);
      if (status != KORVA_OK) {
        ++reopen_failures;
        if (shown++ < 5)
          std::fprintf(stderr, "switch_list_host: reopen: %s\n", korva_errstr(status));
      }
      snapshot_issue = -1;
    }
    const std::string call = "QA" + std::to_string(i);
    std::size_t length = 0;
    std::int32_t result = 0;
    status = korva_lookup(list, call.c_str(), KORVA_BRIEF, answer.data(), answer.size(),
                          &length, &result);
    ++lookups;
    if (status != KORVA_OK) {
      ++failed;
      if (shown++ < 5)
        std::fprintf(stderr, "switch_list_host: %s: %s\n", call.c_str(), korva_errstr(status));
      continue;
    }
    const std::string text(answer.data(), length);
    const long issue = korva::testing::IssueOfAnswer(text);
    const bool whole = korva::testing::IsWholeSwitchAnswer(text, result, i);
    if (!whole) {
      ++mixed;
    } else if (snapshot_issue >= 0 && issue != snapshot_issue) {
      ++other_issue;
    } else {
      if (snapshot_issue < 0) snapshot_issue = issue;
      ++(issue % 2 == 0 ? a : b);
    }
    if ((!whole || issue != snapshot_issue) && shown++ < 5)
      std::fprintf(stderr, "switch_list_host: %s: result %d (list of issue %ld): %s\n",
                   call.c_str(), static_cast<int>(result), snapshot_issue, text.c_str());
  }
  korva_close(list);
  std::printf("lookups %ld, list A %ld, list B %ld, mixed %ld, another issue %ld, failed %ld, "
              "reopens %ld, reopens failed %ld\n",
              lookups, a, b, mixed, other_issue, failed, reopens, reopen_failures);
  return mixed == 0 && other_issue == 0 && failed == 0 && reopen_failures == 0 && a > 0 &&
                 b > 0
             ? 0
             : 1;
}
