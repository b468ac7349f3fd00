// SPDX-License-Identifier: MIT
// korva_bench: lookups per second through the library's exports and
// through a list of the handle interface, beside the floor (the file
// operations one lookup must make, by a minimal loop) and, where SQLite is
// available, SQLite point lookups on the same list.
//
//   korva_bench [--rounds R] [--lookups K] [--sqlite-dir DIR] [--no-sqlite]
//               LISTDIR...
//   korva_bench --pack N DIR   (make a list of N callsigns, time korva pack
//                               of it beside sort, and leave it packed)
//   korva_bench --peers ...    (the handle beside tinycdb, LMDB and a plain
//                               binary search: bench/peer_bench.cc)
//
// Each LISTDIR holds a packed list (KORMAN.REC and its overlay). K keys of
// the list, drawn at random, are looked up R times by each method; the
// methods take turns within every round, so that a machine that speeds up
// or slows down during the run affects them alike. Printed: lookups per
// second, the ratio of each method's time per lookup to the floor's and to
// the contract floor's, the reads a lookup makes, how many lookups each
// method made in all (for instruction counts taken from outside), and the
// memory in use after each list.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "api/korva_list.h"
#include "bench/bench_system.h"
#include "bench/read_recorder.h"
#include "bench/sqlite_points.h"
#include "tools/binding/library_binding.h"

namespace korva {
namespace bench {

int PackBenchList(std::size_t n, const std::string& dir);
int MakeBenchList(std::size_t n, const std::string& list_file);
int RunPeerBench(int argc, char** argv);

namespace {

using Clock = std::chrono::steady_clock;

// The library as a host binds it; the benchmark cannot run without it.
const LibraryBinding& Korva() {
  std::string error;
  const LibraryBinding* binding = BindLibrary(error);
  if (!binding) {
    std::fprintf(stderr, "korva_bench: %s\n", error.c_str());
    std::exit(2);
  }
  return *binding;
}

struct Options {
  int rounds = 7;
  std::size_t lookups = 2000;
  std::string sqlite_dir;  // where the SQLite copies go; the list dir if empty
  bool sqlite = true;
  std::vector<std::string> lists;
};

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: korva_bench [--rounds R] [--lookups K] [--sqlite-dir DIR] [--no-sqlite]\n"
               "                   LISTDIR...\n"
               "       korva_bench --pack N DIR\n"
               "       korva_bench --peers [--rounds R] [--lookups K] [--threads \"1 4 N\"] LISTDIR...\n"
               "Times K lookups of random keys of each packed list, R rounds, against\n"
               "the floor of the same file operations and SQLite point lookups.\n"
               "--pack makes DIR/list-N.txt (N fictional callsigns), times korva pack\n"
               "of it beside LC_ALL=C sort --parallel=1, and leaves it packed in DIR/N.\n");
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      std::exit(0);
    } else if ((a == "--rounds" || a == "--lookups" || a == "--sqlite-dir") && i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "--rounds") o.rounds = std::atoi(v.c_str());
      if (a == "--lookups") o.lookups = static_cast<std::size_t>(std::atol(v.c_str()));
      if (a == "--sqlite-dir") o.sqlite_dir = v;
    } else if (a == "--no-sqlite") {
      o.sqlite = false;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "korva_bench: unknown option '%s'\n", a.c_str());
      return false;
    } else {
      o.lists.push_back(a);
    }
  }
  if (o.lists.empty() || o.rounds < 1 || o.lookups < 1) {
    Usage(stderr);
    return false;
  }
  return true;
}

struct Method {
  const char* name;
  std::function<std::size_t()> run;  // one batch of every sampled key
  double seconds = 0;
  std::size_t batches = 0;
};

struct Sample {
  std::vector<std::string> calls;
  std::vector<std::vector<PlannedRead>> reads;  // per call, as recorded
};

std::size_t LibraryBatch(const std::vector<std::string>& calls, char* answer) {
  std::size_t found = 0;
  for (const std::string& call : calls) {
    answer[0] = '\0';
    std::int32_t result = Korva().KvFindMgr(call.c_str(), answer);
    if (result != 0 && result < KvErrNoDatabase) ++found;
  }
  return found;
}

// Through one list opened before the rounds, as a batch host keeps it.
std::size_t HandleBatch(korva_list* list, const std::vector<std::string>& calls,
                        std::vector<char>& answer) {
  std::size_t found = 0;
  for (const std::string& call : calls) {
    std::int32_t result = 0;
    if (korva_lookup(list, call.c_str(), KORVA_BRIEF, answer.data(), answer.size(),
                     nullptr, &result) == KORVA_OK &&
        result != 0 && result != KORVA_RESULT_NOCALLSIGN)
      ++found;
  }
  return found;
}

std::size_t FloorBatch(const PackedList& list, const Sample& sample) {
  std::size_t bytes = 0;
  for (const std::vector<PlannedRead>& reads : sample.reads)
    bytes += FloorLookup(list.catalogue, list.overlay, reads);
  return bytes;
}

std::size_t ContractFloorBatch(const std::string& dir, const PackedList& list,
                               const Sample& sample) {
  std::size_t bytes = 0;
  for (const std::vector<PlannedRead>& reads : sample.reads)
    bytes += ContractFloorLookup(dir, list.catalogue, list.overlay, reads);
  return bytes;
}

void PrintReads(const Sample& sample, std::size_t entries) {
  std::size_t total = 0, most = 0;
  for (const auto& reads : sample.reads) {
    total += reads.size();
    if (reads.size() > most) most = reads.size();
  }
  int log2 = 0;
  while ((std::size_t{2} << log2) <= entries) ++log2;
  std::printf("  reads per lookup: mean %.1f, max %zu (the search alone may make %d)\n",
              static_cast<double>(total) / static_cast<double>(sample.reads.size()), most,
              log2 + 1);
}

bool BenchList(const Options& o, const std::string& given_dir) {
  // Absolute, since every lookup makes the list's directory current.
  std::error_code error;
  std::string dir = SystemPath(std::filesystem::absolute(given_dir, error).string());
  if (error) dir = SystemPath(given_dir);
  if (dir.back() != '/' && dir.back() != '\\')
    dir += dir.find('\\') != std::string::npos ? '\\' : '/';
  PackedList list = ReadPackedList(dir);
  if (list.entries.empty()) {
    std::fprintf(stderr, "korva_bench: %s: no usable list there\n", given_dir.c_str());
    return false;
  }
  std::printf("list of %zu callsigns (%s)\n", list.entries.size(), given_dir.c_str());
  std::printf("  memory in use before the lookups: %zu KiB\n", CurrentMemoryKiB());

  // The sampled keys, each checked once through the exports, and the reads
  // the core makes for it.
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, list.entries.size() - 1);
  Sample sample;
  for (std::size_t i = 0; i < o.lookups; ++i) {
    sample.calls.push_back(list.entries[pick(random)].key);
    sample.reads.emplace_back();
    RecordLookup(dir, sample.calls.back(), sample.reads.back());
  }
  if (Korva().KvSetPath(dir.c_str()) != 1)
    std::fprintf(stderr, "korva_bench: %s: KvSetPath says there is no catalogue\n",
                 dir.c_str());
  std::vector<char> answer(1 << 16);
  if (LibraryBatch(sample.calls, answer.data()) != sample.calls.size()) {
    std::fprintf(stderr, "korva_bench: %s: not every key is found\n", dir.c_str());
    return false;
  }
  PrintReads(sample, list.entries.size());

  // The list's own memory: what opening it adds outside the mapping.
  const std::size_t private_before_open = PrivateMemoryKiB();
  korva_list* handle = nullptr;
  const int opened = korva_open(dir.c_str(), &handle);
  if (opened != KORVA_OK) {
    std::fprintf(stderr, "korva_bench: %s: korva_open: %s\n", dir.c_str(),
                 korva_errstr(opened));
    return false;
  }
  struct HandleCloser {
    korva_list* list;
    ~HandleCloser() { korva_close(list); }
  } closer{handle};
  if (HandleBatch(handle, sample.calls, answer) != sample.calls.size()) {
    std::fprintf(stderr, "korva_bench: %s: not every key is found through a list\n",
                 dir.c_str());
    return false;
  }
  if (private_before_open != kNotMeasured)
    std::printf("  private memory a list adds, after its first %zu lookups: %td KiB\n",
                sample.calls.size(),
                static_cast<std::ptrdiff_t>(PrivateMemoryKiB()) -
                    static_cast<std::ptrdiff_t>(private_before_open));

  std::vector<Method> methods;
  methods.push_back({"library", [&] { return LibraryBatch(sample.calls, answer.data()); }});
  methods.push_back({"floor", [&] { return FloorBatch(list, sample); }});
  methods.push_back({"floor + cwd + sharing",
                     [&] { return ContractFloorBatch(dir, list, sample); }});
  methods.push_back({"handle (open list)",
                     [&] { return HandleBatch(handle, sample.calls, answer); }});
  std::string db;
  if (SqliteAvailable() && o.sqlite) {
    db = (o.sqlite_dir.empty() ? given_dir : o.sqlite_dir) + "/routes-" +
         std::to_string(list.entries.size()) + ".sqlite";
    if (!WriteSqliteList(db, list.entries)) {
      std::fprintf(stderr, "korva_bench: %s: cannot write the SQLite copy\n", db.c_str());
      return false;
    }
    methods.push_back({"sqlite, open per lookup",
                       [&] { return SqliteLookupsOpening(db, sample.calls); }});
    methods.push_back({"sqlite, open connection",
                       [&] { return SqliteLookupsOnConnection(db, sample.calls); }});
  }

  // Only the sample is needed from here on; what is left in use after the
  // list is then the library's, SQLite's cache and the sample.
  std::vector<ListEntry>().swap(list.entries);

  for (Method& m : methods) {  // warm the caches alike
    m.run();
    ++m.batches;
  }
  for (int round = 0; round < o.rounds; ++round) {
    for (std::size_t k = 0; k < methods.size(); ++k) {
      Method& m = methods[(k + static_cast<std::size_t>(round)) % methods.size()];
      Clock::time_point start = Clock::now();
      m.run();
      m.seconds += std::chrono::duration<double>(Clock::now() - start).count();
      ++m.batches;
    }
  }
  const double per_method = static_cast<double>(o.rounds) * static_cast<double>(o.lookups);
  const double floor_seconds = methods[1].seconds;
  const double contract_seconds = methods[2].seconds;
  std::printf("  %-24s %10s %15s %14s %14s\n", "", "lookups/s", "time each",
              "/ floor", "/ contract");
  for (const Method& m : methods)
    std::printf("  %-24s %10.0f %12.2f us %13.2fx %13.2fx\n", m.name,
                per_method / m.seconds, 1e6 * m.seconds / per_method,
                m.seconds / floor_seconds, m.seconds / contract_seconds);
  if (!SqliteAvailable()) std::printf("  (no SQLite in this build)\n");
  // The handle against what a batch host would otherwise use.
  const Method& through_handle = methods[3];
  std::printf("  handle: %.2fx as fast as the exports", methods[0].seconds / through_handle.seconds);
  if (methods.size() > 5)
    std::printf(", %.2fx as fast as sqlite's open connection",
                methods[5].seconds / through_handle.seconds);
  std::printf("\n");
  // The library's and the handle's counts include the check of every key
  // before the rounds.
  std::printf("  lookups made: library %zu, floor %zu, floor + cwd + sharing %zu, handle %zu\n",
              (methods[0].batches + 1) * o.lookups, methods[1].batches * o.lookups,
              methods[2].batches * o.lookups, (methods[3].batches + 1) * o.lookups);
  std::printf("  memory in use after this list: %zu KiB\n", CurrentMemoryKiB());
  return true;
}

}  // namespace
}  // namespace bench
}  // namespace korva

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--peers") == 0)
    return korva::bench::RunPeerBench(argc - 1, argv + 1);
  if (argc == 4 && (std::strcmp(argv[1], "--pack") == 0 ||
                    std::strcmp(argv[1], "--make-list") == 0)) {
    const std::size_t n = static_cast<std::size_t>(std::atol(argv[2]));
    return std::strcmp(argv[1], "--pack") == 0 ? korva::bench::PackBenchList(n, argv[3])
                                                : korva::bench::MakeBenchList(n, argv[3]);
  }
  korva::bench::Options options;
  if (!korva::bench::ParseOptions(argc, argv, options)) return 2;
  std::printf("korva_bench: %zu lookups per method per round, %d rounds, interleaved\n",
              options.lookups, options.rounds);
  bool ok = true;
  for (const std::string& dir : options.lists) ok = korva::bench::BenchList(options, dir) && ok;
  std::printf("peak memory of the process: %zu KiB\n", korva::bench::PeakMemoryKiB());
  return ok ? 0 : 1;
}
