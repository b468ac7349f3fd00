// SPDX-License-Identifier: MIT
// An in-memory system-services backend for tests: files are byte strings
// in a map, and every positioned read is recorded, so that a test can say
// exactly which entries a search probed or which blocks a lookup read.
#ifndef KORVA_TESTS_SUPPORT_MEMORY_PLATFORM_H_
#define KORVA_TESTS_SUPPORT_MEMORY_PLATFORM_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace korva {
namespace testing {

struct RecordedRead {
  std::string file;        // the name the file was opened by
  std::int64_t position;   // 1-based
  std::size_t count;
};

// The files and the record of what was done with them. Names are compared
// exactly as given (no case folding, no separator rewriting).
struct MemoryFileSystem {
  std::map<std::string, std::string> files;
  std::vector<RecordedRead> reads;       // every ReadAt, in order
  std::vector<std::string> opened;       // every successful open, in order
  std::vector<std::string> deleted;
  std::vector<std::string> locked;       // names whose opens fail
  std::string current_dir;
  std::vector<std::string> absolute_asked;  // every AbsoluteDirectory text
  std::string host_path = "C:\\HOST\\HOST.EXE";
  std::uint32_t drive_mask = 0;
  int open_files = 0;                    // opens not yet closed
  int open_views = 0;                    // maps not yet ended
  bool refuse_maps = false;              // MapForReading fails when set
  // The environment, the home directory ("" for none) and whether the
  // system has the shared data directories, as the search sees them.
  std::map<std::string, std::string> environment;
  std::string home;
  bool shared_data_directories = false;
};

// MapForReading copies the file's bytes as they are at that moment, so a
// view keeps showing them when a test replaces the file afterwards, as a
// view of a file replaced by a rename does. Reads through a view are not
// recorded: a test that counts reads sets refuse_maps.
//
// Installs the in-memory backend over `fs` for the life of the object and
// puts the native backend back afterwards.
class MemoryPlatform {
 public:
  explicit MemoryPlatform(MemoryFileSystem& fs);
  ~MemoryPlatform();
  MemoryPlatform(const MemoryPlatform&) = delete;
  MemoryPlatform& operator=(const MemoryPlatform&) = delete;
};

// Index entries (13 bytes at 13 * n + 1) that `reads` touched, in order.
std::vector<std::int32_t> EntriesRead(const std::vector<RecordedRead>& reads);

}  // namespace testing
}  // namespace korva

#endif  // KORVA_TESTS_SUPPORT_MEMORY_PLATFORM_H_
