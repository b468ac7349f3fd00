// SPDX-License-Identifier: MIT
// SQLite point lookups on the same list, for comparison: a table of keys
// and route texts with the key as primary key, looked up once opening the
// database for every lookup and once on a connection kept open. Native
// only: the Windows build has no SQLite, and these report unavailable.
#ifndef KORVA_BENCH_SQLITE_POINTS_H_
#define KORVA_BENCH_SQLITE_POINTS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "bench/read_recorder.h"

namespace korva {
namespace bench {

bool SqliteAvailable();

// Writes the list into a new database at `path` (replacing any file).
bool WriteSqliteList(const std::string& path, const std::vector<ListEntry>& entries);

// Looks each call up, opening and closing the database each time; returns
// the number found.
std::size_t SqliteLookupsOpening(const std::string& path,
                                 const std::vector<std::string>& calls);

// The same on one connection and one prepared statement, opened on first
// use and kept for the rest of the run.
std::size_t SqliteLookupsOnConnection(const std::string& path,
                                      const std::vector<std::string>& calls);

}  // namespace bench
}  // namespace korva

#endif  // KORVA_BENCH_SQLITE_POINTS_H_
