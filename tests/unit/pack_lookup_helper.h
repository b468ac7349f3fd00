// SPDX-License-Identifier: MIT
// Looks callsigns up in packed data files with the library's own code, over
// the in-memory file system, for the packer's tests.
#ifndef KORVA_TESTS_UNIT_PACK_LOOKUP_HELPER_H_
#define KORVA_TESTS_UNIT_PACK_LOOKUP_HELPER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api/library_instance.h"
#include "lookup/lookup_driver.h"
#include "pack/packed_files.h"
#include "pack/route_table.h"
#include "tests/support/memory_platform.h"

namespace korva {
namespace testing {

const char kPackDir[] = "C:\\LIST\\";

// The packed files of one list in a memory file system, looked up through
// the lookup driver in full mode.
class PackedLookup {
 public:
  explicit PackedLookup(const pack::PackedFiles& files) : platform_(fs_) {
    ResetLibraryState();
    fs_.files[std::string(kPackDir) + "KORMAN.REC"] = files.catalogue;
    fs_.files[std::string(kPackDir) + files.overlay_name] = files.overlay;
    Library.DatabaseDir = kPackDir;
  }
  ~PackedLookup() { ResetLibraryState(); }

  // The answer without its title line; the result code in `result`.
  std::string Lines(const std::string& call, std::int32_t& result) {
    std::vector<char> buffer(1 << 16, '\0');
    result = LookUpCallsignFull(Library, call.c_str(), buffer.data());
    std::string answer = buffer.data();
    std::size_t title_end = answer.find("\r\n");
    return title_end == std::string::npos ? answer : answer.substr(title_end + 2);
  }

  MemoryFileSystem& fs() { return fs_; }

 private:
  MemoryFileSystem fs_;
  MemoryPlatform platform_;
};

// The lines the composer shows for the routes of one callsign, in order
// (the routes of `list` at the places `routes` names), for routes without
// the composer's rewrites.
inline std::string ExpectedLines(const std::string& call, const pack::RouteTable& list,
                                 const std::vector<std::size_t>& routes) {
  std::string lines;
  for (std::size_t route : routes) {
    const std::string text(list.Text(route));
    lines += list.NotVia(route) ? " " + call + " is NOT via " + text + ".\r\n" : text + "\r\n";
  }
  return lines;
}

}  // namespace testing
}  // namespace korva

#endif  // KORVA_TESTS_UNIT_PACK_LOOKUP_HELPER_H_
