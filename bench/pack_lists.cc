// SPDX-License-Identifier: MIT
// korva_bench --pack N DIR: makes a list of N fictional callsigns with the
// tests' callsign generator (DIR/list-N.txt, kept for later runs, made by a child
// process `korva_bench --make-list N FILE`) and times
// `korva pack` of it beside `LC_ALL=C sort --parallel=1` of the same file,
// each as a process of its own, five times in turn, in the same run.
// Printed: the median wall time (with the fastest and slowest) and the peak
// resident memory of each, the time of the packer against sort's (the
// ratio of the medians, and the spread of the rounds' own ratios), and the
// packer's peak memory against the size of the list's text; last one line
// "pack-ratio N TIME PEAK" for scripts. The last pack is left in DIR/N for the
// lookups.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bench/bench_system.h"
#include "pack/route_list.h"
#include "tests/support/callsign_generator.h"

namespace korva {
namespace bench {
namespace {

const int kTimedRuns = 5;

struct Measured {
  std::vector<double> seconds;
  std::size_t peak_kib = 0;  // the largest of the runs

  double Median() const {
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  double Fastest() const { return *std::min_element(seconds.begin(), seconds.end()); }
  double Slowest() const { return *std::max_element(seconds.begin(), seconds.end()); }
};

// The packer's time against sort's in each round, the rounds taken in turn.
std::pair<double, double> RatioSpread(const Measured& packer, const Measured& sort) {
  double low = 1e300, high = 0;
  for (std::size_t i = 0; i < packer.seconds.size() && i < sort.seconds.size(); ++i) {
    const double ratio = packer.seconds[i] / sort.seconds[i];
    low = std::min(low, ratio);
    high = std::max(high, ratio);
  }
  return {low, high};
}

bool WriteListFile(std::size_t n, const std::string& list_file) {
  std::error_code error;
  if (std::filesystem::exists(list_file, error)) return true;
  pack::RouteTable list = testing::GenerateRouteList(n, static_cast<std::uint32_t>(n));
  list.issue = 42;
  list.label = "Bench list";
  const std::string partial = list_file + ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out << pack::FormatRouteList(list);
    if (!out.flush()) return false;
  }
  std::filesystem::rename(partial, list_file, error);
  return !error;
}

bool RunInto(const std::vector<std::string>& argv,
             const std::vector<std::string>& environment, Measured& m) {
  double seconds = 0;
  std::size_t peak = 0;
  if (!RunMeasured(argv, environment, seconds, peak)) {
    std::fprintf(stderr, "korva_bench: '%s' failed\n", argv[0].c_str());
    return false;
  }
  m.seconds.push_back(seconds);
  m.peak_kib = std::max(m.peak_kib, peak);
  return true;
}

}  // namespace

int MakeBenchList(std::size_t n, const std::string& list_file) {
  if (WriteListFile(n, list_file)) return 0;
  std::fprintf(stderr, "korva_bench: cannot write %s\n", list_file.c_str());
  return 1;
}

int PackBenchList(std::size_t n, const std::string& dir) {
  const std::string list_file = dir + "/list-" + std::to_string(n) + ".txt";
  std::error_code error;
  // The list is made by a process of its own: a child's peak memory counts
  // its parent's as it was at the start, so this process must stay small.
  if (!std::filesystem::exists(list_file, error)) {
    Measured making;
    if (!RunInto({ProgramDirectory() + "korva_bench", "--make-list", std::to_string(n), list_file},
                 {}, making))
      return 1;
  }
  const auto text_bytes = std::filesystem::file_size(list_file, error);
  const std::string korva = ProgramDirectory() + "korva";
  const std::string target = dir + "/" + std::to_string(n);
  const std::string scratch = target + ".timing";

  Measured sort, packer;
  for (int run = 0; run < kTimedRuns; ++run) {
    if (!RunInto({"sort", "--parallel=1", list_file, "-o", list_file + ".sorted"},
                 {"LC_ALL=C"}, sort))
      return 1;
    std::filesystem::remove_all(scratch, error);
    if (!RunInto({korva, "pack", list_file, "-o", scratch}, {}, packer)) return 1;
  }
  std::filesystem::remove(list_file + ".sorted", error);
  std::filesystem::remove_all(target, error);
  std::filesystem::rename(scratch, target, error);
  if (error) {
    std::fprintf(stderr, "korva_bench: cannot move the pack to %s\n", target.c_str());
    return 1;
  }

  const double mb = 1024.0 * 1024.0;
  const double time_ratio = packer.Median() / sort.Median();
  const double peak_ratio = static_cast<double>(packer.peak_kib) * 1024.0 /
                            static_cast<double>(std::max<std::uintmax_t>(text_bytes, 1));
  const std::pair<double, double> spread = RatioSpread(packer, sort);
  std::printf("packing %zu callsigns (%.1f MB of list text), median of %d runs (fastest-slowest):\n",
              n, static_cast<double>(text_bytes) / mb, kTimedRuns);
  std::printf("  korva pack %7.2f s (%.2f-%.2f), peak %6.1f MB\n", packer.Median(),
              packer.Fastest(), packer.Slowest(), static_cast<double>(packer.peak_kib) / 1024.0);
  std::printf("  sort       %7.2f s (%.2f-%.2f), peak %6.1f MB  (LC_ALL=C sort --parallel=1)\n",
              sort.Median(), sort.Fastest(), sort.Slowest(),
              static_cast<double>(sort.peak_kib) / 1024.0);
  std::printf("  packer/sort time %.2fx (rounds %.2f-%.2fx); packer peak / list text %.2fx\n",
              time_ratio, spread.first, spread.second, peak_ratio);
  std::printf("pack-ratio %zu %.2f %.2f\n", n, time_ratio, peak_ratio);
  return 0;
}

}  // namespace bench
}  // namespace korva
