// SPDX-License-Identifier: MIT
// One of several programs looking callsigns up at the same moment in one
// data directory, through the exports as a host reaches them.
//
//   concurrent_lookup_host make DIR          writes the data files
//   concurrent_lookup_host look DIR COUNT    looks up COUNT times
//
// Every process opens the catalogue and the overlay without sharing, so
// they meet each other's lookups at the files all the time; each lookup
// must still find the list. Prints "lookups N 301 A 302 B wrong C" and
// exits 0 when A, B and C are all 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/hand_packed_overlay.h"
#include "tests/support/library_binding.h"

namespace {

const char kAnswer[] = "Korva QSL Manager List, Issue 7, Shared\r\nHome Call\r\n";

bool WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

int Make(const std::string& dir) {
  const korva::testing::HandOverlay overlay =
      korva::testing::BuildOverlay("7", {"AA1=F", "AB1=H", "AC1=K"});
  const bool written =
      WriteFile(dir + "/KORMAN.REC", korva::testing::CatalogueBytes("7", "Shared", overlay)) &&
      WriteFile(dir + "/KV7.OVL", overlay.bytes);
  if (!written) std::fprintf(stderr, "concurrent_lookup_host: cannot write into %s\n", dir.c_str());
  return written ? 0 : 2;
}

int Look(const std::string& dir, long count) {
  const korva::LibraryBinding& korva = korva::testing::Korva();
  if (korva.KvSetPath(dir.c_str()) != 1) {
    std::fprintf(stderr, "concurrent_lookup_host: no usable catalogue in %s\n", dir.c_str());
    return 2;
  }
  std::vector<char> answer(4096);
  long no_database = 0, bad_overlay = 0, wrong = 0;
  for (long i = 0; i < count; ++i) {
    answer[0] = '\0';
    const std::int32_t result = korva.KvFindMgr("ab1", answer.data());
    if (result == 301) {
      ++no_database;
    } else if (result == 302) {
      ++bad_overlay;
    } else if (result != -1 || std::string(answer.data()) != kAnswer) {
      if (wrong++ == 0)
        std::fprintf(stderr, "concurrent_lookup_host: result %d: %s\n",
                     static_cast<int>(result), answer.data());
    }
  }
  std::printf("lookups %ld 301 %ld 302 %ld wrong %ld\n", count, no_database, bad_overlay,
              wrong);
  return no_database == 0 && bad_overlay == 0 && wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc == 3 && mode == "make") return Make(argv[2]);
  if (argc == 4 && mode == "look") return Look(argv[2], std::atol(argv[3]));
  std::fprintf(stderr,
               "usage: concurrent_lookup_host make DIR\n"
               "       concurrent_lookup_host look DIR COUNT\n");
  return 2;
}
