// korva_bench --pack N DIR: makes a list of N fictional callsigns with the
// packer's generator, writes its text to DIR/list-N.txt and packs it into
// DIR/N, timing the packer (text in, files out) beside `sort` of the same
// text file, measured in the same run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pack/callsign_generator.h"
#include "pack/packer.h"
#include "pack/route_list.h"

namespace korva {
namespace bench {

int PackBenchList(std::size_t n, const std::string& dir) {
  using Clock = std::chrono::steady_clock;
  pack::RouteList list = pack::GenerateRouteList(n, static_cast<std::uint32_t>(n));
  list.issue = 42;
  list.label = "Bench list";
  const std::string text = pack::FormatRouteList(list);
  const std::string list_file = dir + "/list-" + std::to_string(n) + ".txt";
  std::ofstream(list_file, std::ios::binary) << text;

  Clock::time_point t0 = Clock::now();
  std::string sort = "LC_ALL=C sort '" + list_file + "' -o '" + list_file + ".sorted'";
  bool sorted = std::system(sort.c_str()) == 0;
  Clock::time_point t1 = Clock::now();
  std::vector<std::string> errors;
  bool packed = pack::PackRouteListText(text, list_file, dir + "/" + std::to_string(n), errors);
  Clock::time_point t2 = Clock::now();
  for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (!packed) return 1;

  double sort_s = std::chrono::duration<double>(t1 - t0).count();
  double pack_s = std::chrono::duration<double>(t2 - t1).count();
  std::printf("packing %zu callsigns (%zu bytes of list): packer %.2f s", n, text.size(), pack_s);
  if (sorted) std::printf(", sort %.2f s, packer/sort %.2fx", sort_s, pack_s / sort_s);
  std::printf("\n");
  return 0;
}

}  // namespace bench
}  // namespace korva
