// SPDX-License-Identifier: MIT
// The benchmark's look inside a lookup, through the core linked in
// statically: which positioned reads one lookup makes (so that the floor
// can make exactly those), and the keys and route texts of a packed list
// (so that SQLite gets the same list and every timed lookup a real key).
#ifndef KORVA_BENCH_READ_RECORDER_H_
#define KORVA_BENCH_READ_RECORDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_system.h"

namespace korva {
namespace bench {

struct ListEntry {
  std::string key;
  std::string text;
};

// The catalogue and overlay file names of the list in `dir` (a directory
// name ending in the system's separator), and its entries in index order,
// continuation entries left out. Empty on a directory without a list.
struct PackedList {
  std::string catalogue;
  std::string overlay;
  std::vector<ListEntry> entries;
};
PackedList ReadPackedList(const std::string& dir);

// One lookup of `call` in `dir` by the core, with the backend's positioned
// reads recorded. Returns the lookup's result.
std::int32_t RecordLookup(const std::string& dir, const std::string& call,
                          std::vector<PlannedRead>& reads);

}  // namespace bench
}  // namespace korva

#endif  // KORVA_BENCH_READ_RECORDER_H_
