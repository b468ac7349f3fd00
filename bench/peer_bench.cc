// SPDX-License-Identifier: MIT
// korva_bench --peers: the handle interface beside the read-only stores a
// host would otherwise pick (bench/peer_stores.h), each holding exactly the
// route text the handle answers for every key (its answer without the
// title line), checked key by key before any timing.
//
//   korva_bench --peers [--rounds R] [--lookups K] [--threads "1 4 N"]
//                       [--store-dir DIR] LISTDIR...
//
// The stores' files go to DIR (the list's directory when not given).
// K keys drawn at random from the whole list (so that a large list is
// touched as a host's lookups touch it, not a few warm pages) are looked
// up by each method in turn within every round, R rounds; printed per
// method the median time per lookup over the rounds with the fastest and
// slowest round, and its ratio to tinycdb's median. With --threads, each
// count of threads runs every method again, each thread on a reader (or a
// list) of its own over its own keys: time per lookup per thread. Then
// korva_open's cost (open and close, median of 21), and the lookups each
// method made in all, for instruction counts taken from outside.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/korva_list.h"
#include "bench/bench_system.h"
#include "bench/peer_stores.h"
#include "bench/read_recorder.h"

namespace korva {
namespace bench {

int RunPeerBench(int argc, char** argv);

namespace {

using Clock = std::chrono::steady_clock;

struct PeerOptions {
  int rounds = 5;
  std::size_t lookups = 200000;
  std::vector<int> threads;
  std::string store_dir;
  std::vector<std::string> lists;
};

bool ParsePeerOptions(int argc, char** argv, PeerOptions& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--rounds" || a == "--lookups" || a == "--threads" || a == "--store-dir") &&
        i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--store-dir") o.store_dir = v;
      if (a == "--rounds") o.rounds = std::atoi(v.c_str());
      if (a == "--lookups") o.lookups = static_cast<std::size_t>(std::atol(v.c_str()));
      if (a == "--threads") {
        o.threads.clear();
        for (const char* p = v.c_str(); *p;) {
          char* end = nullptr;
          const long n = std::strtol(p, &end, 10);
          if (end == p) break;
          if (n > 0) o.threads.push_back(static_cast<int>(n));
          p = end;
        }
      }
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "korva_bench --peers: unknown option '%s'\n", a.c_str());
      return false;
    } else {
      o.lists.push_back(a);
    }
  }
  if (o.lists.empty() || o.rounds < 1 || o.lookups < 1) {
    std::fprintf(stderr,
                 "usage: korva_bench --peers [--rounds R] [--lookups K] [--threads \"1 4 N\"]\n"
                 "                           [--store-dir DIR] LISTDIR...\n");
    return false;
  }
  return true;
}

// One thread's way of looking keys up: returns how many were found.
using Worker = std::function<std::size_t(const std::vector<std::string>&)>;

struct Method {
  std::string name;
  std::function<Worker()> new_worker;  // a reader or list of its own
  std::vector<double> ns;              // per lookup, one per round
  std::size_t lookups = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The route lines of the handle's answer: everything after the title line.
std::string RouteLines(const char* answer, std::size_t length) {
  const char* end = static_cast<const char*>(std::memchr(answer, '\n', length));
  if (!end) return std::string();
  return std::string(end + 1, answer + length);
}

Worker HandleWorker(const std::string& dir, std::size_t& made) {
  korva_list* list = nullptr;
  if (korva_open(dir.c_str(), &list) != KORVA_OK) return nullptr;
  std::shared_ptr<korva_list> held(list, korva_close);
  auto answer = std::make_shared<std::vector<char>>(1 << 16);
  return [held, answer, &made](const std::vector<std::string>& calls) {
    std::size_t found = 0;
    for (const std::string& call : calls) {
      std::int32_t result = 0;
      std::size_t length = 0;
      if (korva_lookup(held.get(), call.c_str(), KORVA_BRIEF, answer->data(), answer->size(),
                       &length, &result) == KORVA_OK &&
          result != 0)
        ++found;
    }
    made += calls.size();
    return found;
  };
}

Worker StoreWorker(PeerStore& store, std::size_t& made) {
  std::shared_ptr<PeerReader> reader = store.NewReader();
  auto room = std::make_shared<std::vector<char>>(1 << 16);
  return [reader, room, &made](const std::vector<std::string>& calls) {
    std::size_t found = 0;
    for (const std::string& call : calls)
      if (reader->Find(call, room->data(), room->size()) != 0) ++found;
    made += calls.size();
    return found;
  };
}

// Every key's route lines as the handle answers them.
bool HandlePairs(const std::string& dir, std::vector<ListEntry>& pairs) {
  korva_list* list = nullptr;
  if (korva_open(dir.c_str(), &list) != KORVA_OK) return false;
  std::vector<char> answer(1 << 16);
  bool ok = true;
  for (ListEntry& e : pairs) {
    std::size_t length = 0;
    std::int32_t result = 0;
    if (korva_lookup(list, e.key.c_str(), KORVA_BRIEF, answer.data(), answer.size(), &length,
                     &result) != KORVA_OK || result == 0) {
      ok = false;
      break;
    }
    e.text = RouteLines(answer.data(), length);
  }
  korva_close(list);
  return ok;
}

// Each store gives the handle's text for every sampled key.
bool StoresAgree(std::vector<std::unique_ptr<PeerStore>>& stores,
                 const std::vector<ListEntry>& pairs, const std::vector<std::size_t>& sample) {
  std::vector<char> room(1 << 16);
  for (auto& store : stores) {
    std::unique_ptr<PeerReader> reader = store->NewReader();
    for (std::size_t i : sample) {
      const std::size_t n = reader->Find(pairs[i].key, room.data(), room.size());
      if (n == 0 || std::string(room.data(), n) != pairs[i].text) {
        std::fprintf(stderr, "korva_bench: %s gives another text for %s\n", store->Name(),
                     pairs[i].key.c_str());
        return false;
      }
    }
  }
  return true;
}

double OpenCostMicroseconds(const std::string& dir) {
  std::vector<double> us;
  for (int i = 0; i < 21; ++i) {
    const Clock::time_point start = Clock::now();
    korva_list* list = nullptr;
    if (korva_open(dir.c_str(), &list) != KORVA_OK) return -1;
    korva_close(list);
    us.push_back(1e6 * std::chrono::duration<double>(Clock::now() - start).count());
  }
  return Median(us);
}

// Wall time per lookup per thread with `threads` threads, each on a worker
// of its own and a rotation of the sample of its own.
double ThreadedNs(Method& m, int threads, const std::vector<std::string>& calls) {
  std::vector<Worker> workers;
  std::vector<std::vector<std::string>> samples;
  for (int t = 0; t < threads; ++t) {
    workers.push_back(m.new_worker());
    std::vector<std::string> s(calls);
    std::rotate(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(
                                           (calls.size() / threads) * t),
                s.end());
    samples.push_back(std::move(s));
  }
  std::vector<std::thread> running;
  const Clock::time_point start = Clock::now();
  for (int t = 0; t < threads; ++t)
    running.emplace_back([&, t] { workers[t](samples[t]); });
  for (std::thread& r : running) r.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return 1e9 * seconds / static_cast<double>(calls.size());
}

bool PeerBenchList(const PeerOptions& o, const std::string& given_dir) {
  std::string dir = given_dir;
  if (dir.back() != '/') dir += '/';
  PackedList list = ReadPackedList(dir);
  if (list.entries.empty()) {
    std::fprintf(stderr, "korva_bench: %s: no usable list there\n", given_dir.c_str());
    return false;
  }
  std::vector<ListEntry> pairs = std::move(list.entries);
  if (!HandlePairs(dir, pairs)) {
    std::fprintf(stderr, "korva_bench: %s: a key of the list is not found\n", dir.c_str());
    return false;
  }
  std::vector<std::unique_ptr<PeerStore>> stores = MakePeerStores(o.store_dir.empty() ? dir : o.store_dir, pairs);
  if (stores.empty()) return false;

  std::mt19937_64 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, pairs.size() - 1);
  std::vector<std::size_t> sample(o.lookups);
  for (std::size_t& i : sample) i = pick(random);
  if (!StoresAgree(stores, pairs, sample)) return false;
  std::vector<std::string> calls;
  calls.reserve(sample.size());
  for (std::size_t i : sample) calls.push_back(pairs[i].key);
  const std::size_t count = pairs.size();
  std::vector<ListEntry>().swap(pairs);
  std::size_t handle_made = count;  // HandlePairs looked every key up once

  std::printf("list of %zu callsigns (%s), %zu random keys, %d rounds interleaved\n", count,
              given_dir.c_str(), calls.size(), o.rounds);
  std::vector<Method> methods;
  methods.push_back({"handle (korva_lookup)", nullptr, {}, 0});
  for (auto& store : stores) methods.push_back({store->Name(), nullptr, {}, 0});
  methods[0].new_worker = [&dir, &methods] { return HandleWorker(dir, methods[0].lookups); };
  for (std::size_t k = 0; k < stores.size(); ++k) {
    PeerStore* store = stores[k].get();
    Method* m = &methods[k + 1];
    m->new_worker = [store, m] { return StoreWorker(*store, m->lookups); };
  }
  for (Method& m : methods)
    if (!m.new_worker()) {
      std::fprintf(stderr, "korva_bench: %s: cannot open for %s\n", dir.c_str(), m.name.c_str());
      return false;
    }

  std::vector<Worker> single;
  for (Method& m : methods) {
    single.push_back(m.new_worker());
    single.back()(calls);  // warm, alike
  }
  for (int round = 0; round < o.rounds; ++round) {
    for (std::size_t k = 0; k < methods.size(); ++k) {
      const std::size_t at = (k + static_cast<std::size_t>(round)) % methods.size();
      const Clock::time_point start = Clock::now();
      single[at](calls);
      const double s = std::chrono::duration<double>(Clock::now() - start).count();
      methods[at].ns.push_back(1e9 * s / static_cast<double>(calls.size()));
    }
  }
  const double cdb = Median(methods[1].ns);
  std::printf("  %-30s %10s %21s %10s\n", "one thread", "ns/lookup", "(min-max)", "/ tinycdb");
  for (const Method& m : methods)
    std::printf("  %-30s %10.0f %10.0f-%-10.0f %9.2fx\n", m.name.c_str(), Median(m.ns),
                *std::min_element(m.ns.begin(), m.ns.end()),
                *std::max_element(m.ns.begin(), m.ns.end()), Median(m.ns) / cdb);
  single.clear();

  for (int threads : o.threads) {
    std::vector<double> ns(methods.size());
    for (std::size_t k = 0; k < methods.size(); ++k) ns[k] = ThreadedNs(methods[k], threads, calls);
    std::printf("  %d threads, ns/lookup per thread:", threads);
    for (std::size_t k = 0; k < methods.size(); ++k)
      std::printf(" %s %.0f (%.2fx);", methods[k].name.c_str(), ns[k], ns[k] / ns[1]);
    std::printf("\n");
  }
  std::printf("  korva_open + korva_close: %.1f us (median of 21)\n", OpenCostMicroseconds(dir));
  std::printf("  lookups made: handle %zu, tinycdb %zu\n", handle_made + methods[0].lookups,
              methods[1].lookups);
  return true;
}

}  // namespace

int RunPeerBench(int argc, char** argv) {
  if (!PeerStoresAvailable()) {
    std::printf("korva_bench --peers: no tinycdb or LMDB in this build\n");
    return 0;
  }
  PeerOptions options;
  if (!ParsePeerOptions(argc, argv, options)) return 2;
  bool ok = true;
  for (const std::string& dir : options.lists) ok = PeerBenchList(options, dir) && ok;
  std::printf("peak memory of the process: %zu KiB\n", PeakMemoryKiB());
  return ok ? 0 : 1;
}

}  // namespace bench
}  // namespace korva
