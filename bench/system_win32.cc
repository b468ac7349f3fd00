// SPDX-License-Identifier: MIT
#include <windows.h>
#include <psapi.h>

#include "bench/bench_system.h"

namespace korva {
namespace bench {

// Replays a lookup's recorded reads with bare Win32 calls and reports the process's memory from
// its working set. Files are opened with share mode 0, so each must be closed before it can be
// opened again. As that and the size query are already in the plain floor, the contract form adds
// only the change of current directory. Child processes and private memory are not measured here.
std::size_t FloorLookup(const std::string& catalogue, const std::string& overlay,
                        const std::vector<PlannedRead>& reads) {
  char buffer[4096];
  std::size_t got = 0;
  DWORD n = 0;
  HANDLE file = CreateFileA(catalogue.c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER size;
    GetFileSizeEx(file, &size);
    if (ReadFile(file, buffer, sizeof buffer, &n, nullptr)) got += n;
    CloseHandle(file);
  }
  // OPEN_ALWAYS creates a missing overlay as an empty file, from which the reads then get 0 bytes.
  file = CreateFileA(overlay.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    for (const PlannedRead& r : reads) {
      if (r.position < 1) continue;
      LARGE_INTEGER at;
      // Position 1 is the first byte, so 19 becomes offset 18.
      at.QuadPart = r.position - 1;
      SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
      if (ReadFile(file, buffer, static_cast<DWORD>(r.count), &n, nullptr)) got += n;
    }
    CloseHandle(file);
  }
  return got;
}

std::size_t ContractFloorLookup(const std::string& directory,
                                const std::string& catalogue,
                                const std::string& overlay,
                                const std::vector<PlannedRead>& reads) {
  // The data directory needs making current only when it is not already.
  char current[MAX_PATH + 1];
  DWORD length = GetCurrentDirectoryA(sizeof current, current);
  std::string want = directory;
  while (want.size() > 3 && want.back() == '\\') want.pop_back();
  // A result of 0 or one too long for the buffer counts as an empty name, which differs from a
  // real directory and so leads to setting it. Trailing backslashes were cut down to three
  // characters, which keeps "C:\" whole.
  if (want != std::string(current, length < sizeof current ? length : 0) &&
      !SetCurrentDirectoryA(directory.c_str()))
    return 0;
  return FloorLookup(catalogue, overlay, reads);
}

std::size_t CurrentMemoryKiB() {
  PROCESS_MEMORY_COUNTERS counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize / 1024;
}

std::size_t PrivateMemoryKiB() { return kNotMeasured; }

std::size_t PeakMemoryKiB() {
  PROCESS_MEMORY_COUNTERS counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize / 1024;
}

// The output arguments are left as they were, so they mean nothing after this false.
bool RunMeasured(const std::vector<std::string>&, const std::vector<std::string>&,
                 double&, std::size_t&) {
  return false;
}

std::string ProgramDirectory() {
  char buffer[MAX_PATH + 1];
  DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // Without a separator find_last_of gives npos, and npos + 1 is 0, so the result is empty.
  std::string path(buffer, length <= MAX_PATH ? length : 0);
  return path.substr(0, path.find_last_of("\\/") + 1);
}

// A Unix path as Wine's Z: drive shows it.
std::string SystemPath(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (c == '/') c = '\\';
  // "/tmp/list" becomes "Z:\tmp\list"; a relative "a/b" becomes "a\b" with no drive.
  if (!out.empty() && out[0] == '\\') out = "Z:" + out;
  return out;
}

}  // namespace bench
}  // namespace korva
