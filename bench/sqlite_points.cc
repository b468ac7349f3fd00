// SPDX-License-Identifier: MIT
#include "bench/sqlite_points.h"

#if KORVA_BENCH_SQLITE
#include <sqlite3.h>

#include <cstdio>
#include <map>
#endif

namespace korva {
namespace bench {

#if KORVA_BENCH_SQLITE

namespace {

// Builds a table of calls and routes in SQLite and times nothing itself: it runs a batch of point
// lookups and counts the hits. Both kinds of lookup use this one statement and FindOne, so they
// differ only in whether opening and preparing are paid for each call or once. Without SQLite the
// same functions report failure or 0.
const char kSelect[] = "SELECT route FROM routes WHERE call = ?1";

bool FindOne(sqlite3_stmt* select, const std::string& call, std::string& route) {
  // SQLITE_STATIC makes SQLite use the caller's bytes without a copy, so `call` must stay
  // unchanged until the step is done.
  sqlite3_bind_text(select, 1, call.data(), static_cast<int>(call.size()),
                    SQLITE_STATIC);
  bool found = sqlite3_step(select) == SQLITE_ROW;
  if (found)
    route.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                 static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
  // The row's text belongs to the statement, hence the copy before this reset. The reset also ends
  // the read and readies the statement for the next bind.
  sqlite3_reset(select);
  return found;
}

}  // namespace

bool SqliteAvailable() { return true; }

bool WriteSqliteList(const std::string& path, const std::vector<ListEntry>& entries) {
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  // The BEGIN left open here puts the inserts into one transaction; otherwise each would commit on
  // its own.
  bool ok = sqlite3_exec(db,
                         "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                         "CREATE TABLE routes(call TEXT PRIMARY KEY, route TEXT)"
                         " WITHOUT ROWID; BEGIN;",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* insert = nullptr;
  // A key seen before is ignored and the step still gives SQLITE_DONE, so the first text stays.
  ok = ok && sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO routes VALUES(?1, ?2)",
                                -1, &insert, nullptr) == SQLITE_OK;
  for (std::size_t i = 0; ok && i < entries.size(); ++i) {
    const ListEntry& e = entries[i];
    sqlite3_bind_text(insert, 1, e.key.data(), static_cast<int>(e.key.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, e.text.data(), static_cast<int>(e.text.size()), SQLITE_STATIC);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  // Comes before the close, which refuses while a statement is alive; a null statement does no
  // harm.
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

std::size_t SqliteLookupsOpening(const std::string& path,
                                 const std::vector<std::string>& calls) {
  std::size_t found = 0;
  std::string route;
  for (const std::string& call : calls) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* select = nullptr;
      if (sqlite3_prepare_v2(db, kSelect, -1, &select, nullptr) == SQLITE_OK &&
          FindOne(select, call, route))
        ++found;
      sqlite3_finalize(select);
    }
    sqlite3_close(db);
  }
  return found;
}

std::size_t SqliteLookupsOnConnection(const std::string& path,
                                      const std::vector<std::string>& calls) {
  // One statement for each path, kept between calls and reached without a lock, so calls must not
  // overlap. `select` is a reference into the map: preparing fills the entry, and after a failure
  // it is null and the next call tries again.
  static std::map<std::string, sqlite3_stmt*> statements;
  sqlite3_stmt*& select = statements[path];
  if (!select) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, kSelect, -1, &select, nullptr) != SQLITE_OK)
      return 0;
  }
  std::size_t found = 0;
  std::string route;
  for (const std::string& call : calls)
    if (FindOne(select, call, route)) ++found;
  return found;
}

#else

bool SqliteAvailable() { return false; }
bool WriteSqliteList(const std::string&, const std::vector<ListEntry>&) { return false; }
std::size_t SqliteLookupsOpening(const std::string&, const std::vector<std::string>&) {
  return 0;
}
std::size_t SqliteLookupsOnConnection(const std::string&, const std::vector<std::string>&) {
  return 0;
}

#endif

}  // namespace bench
}  // namespace korva
