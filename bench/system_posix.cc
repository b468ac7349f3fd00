// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

// Measures the least a lookup can cost on Linux, by replaying its recorded reads with bare system
// calls, and reports memory use and the cost of a whole child process. Both floor lookups share
// FileOperations and return the bytes read, so that the work has a result. The contract form first
// makes the data directory current, which lasts after the call and affects the whole process.
extern char** environ;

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
    // Without waiting: a lock held elsewhere does not stop the measurement. Closing the descriptor
    // gives the lock back.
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
      // Recorded positions count from 1, so position 19 is read at offset 18; anything below 1 has
      // no offset and is skipped.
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
  // getcwd gives no trailing slash, so "/data/list/" is cut to "/data/list" before comparing; a
  // lone "/" is kept.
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
  // statm counts pages: 2560 resident pages of 4096 bytes make 10,240 KiB.
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

// statm's third field counts the resident pages that files back.
std::size_t PrivateMemoryKiB() {
  unsigned long pages = 0, resident = 0, file_backed = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%lu %lu %lu", &pages, &resident, &file_backed) != 3)
    resident = file_backed = 0;
  std::fclose(f);
  // With 2560 resident pages, 1024 of them file-backed, 1536 pages of 4096 bytes remain, or 6144
  // KiB. A line that cannot be parsed sets both to 0 and so gives 0.
  return (resident - file_backed) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

std::size_t PeakMemoryKiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB already, so nothing is converted.
  return static_cast<std::size_t>(usage.ru_maxrss);
}

std::string SystemPath(const std::string& path) { return path; }

// Runs argv[0], searched in PATH, and waits for it. True only for a normal exit with status 0, but
// `seconds` and `peak_kib` are set whenever the child was waited for. `argv` needs at least the
// program's name.
bool RunMeasured(const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment, double& seconds,
                 std::size_t& peak_kib) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_text = environment;
  // The caller's entries come first, so a getenv that takes the first match prefers them to
  // inherited ones. The list must be complete before pointers into it are taken, as growing it may
  // move the strings.
  for (char** e = environ; *e; ++e) env_text.push_back(*e);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(&e[0]);
  env.push_back(nullptr);

  // The child's own report would only interleave with the benchmark's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  struct rusage usage;
  // wait4 reports this one child's usage, where RUSAGE_CHILDREN would give the largest of those
  // waited for so far.
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  peak_kib = static_cast<std::size_t>(usage.ru_maxrss);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ProgramDirectory() {
  char buffer[4096];
  // readlink writes no NUL, so the string is built from the length. "/opt/bench/run" gives
  // "/opt/bench/", with the slash kept for appending a file name.
  ssize_t got = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (got <= 0) return "./";
  std::string path(buffer, static_cast<std::size_t>(got));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace bench
}  // namespace korva
