#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/bench_system.h"

namespace korva {
namespace bench {

namespace {

// The file operations of one lookup with bare system calls. `as_contract`
// adds what the library's contract asks on POSIX: the lock that stands in
// for opening without sharing, on both files, and the overlay's size.
std::size_t FileOperations(const std::string& catalogue, const std::string& overlay,
                           const std::vector<PlannedRead>& reads, bool as_contract) {
  char buffer[4096];
  std::size_t got = 0;
  int fd = open(catalogue.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st;
    fstat(fd, &st);
    if (as_contract) flock(fd, LOCK_EX | LOCK_NB);
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) got += static_cast<std::size_t>(n);
    close(fd);
  }
  fd = open(overlay.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    if (as_contract) {
      struct stat st;
      fstat(fd, &st);
      flock(fd, LOCK_EX | LOCK_NB);
    }
    for (const PlannedRead& r : reads) {
      if (r.position < 1) continue;
      ssize_t n = pread(fd, buffer, r.count, static_cast<off_t>(r.position - 1));
      if (n > 0) got += static_cast<std::size_t>(n);
    }
    close(fd);
  }
  return got;
}

}  // namespace

std::size_t FloorLookup(const std::string& catalogue, const std::string& overlay,
                        const std::vector<PlannedRead>& reads) {
  return FileOperations(catalogue, overlay, reads, false);
}

std::size_t ContractFloorLookup(const std::string& directory,
                                const std::string& catalogue,
                                const std::string& overlay,
                                const std::vector<PlannedRead>& reads) {
  // The data directory needs making current only when it is not already.
  char current[4096];
  std::string wanted = directory;
  while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
  if ((getcwd(current, sizeof current) == nullptr || wanted != current) &&
      chdir(directory.c_str()) != 0)
    return 0;
  return FileOperations(catalogue, overlay, reads, true);
}

std::size_t CurrentMemoryKiB() {
  unsigned long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%lu %lu", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

std::size_t PeakMemoryKiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss);
}

std::string SystemPath(const std::string& path) { return path; }

}  // namespace bench
}  // namespace korva
