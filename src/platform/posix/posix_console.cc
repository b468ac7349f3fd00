// SPDX-License-Identifier: MIT
#include <errno.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console.h"

namespace korva {

// Answers questions about the three standard streams, reads input, and tunes the allocator for the
// console tool.
bool StderrIsTerminal() { return isatty(2) == 1; }
bool StdinMayWaitOnAnswers() {
  struct stat status;
  if (isatty(0) == 1) return true;
  // A pipe or socket may have a live writer at its other end; a regular file does not wait.
  return fstat(0, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}
bool StdoutIsTerminal() { return isatty(1) == 1; }

// POSIX streams never translate line ends.
void UseBinaryStdout() {}
void UseBinaryStdin() {}

void ReturnLargeBlocksToSystem() {
#ifdef __GLIBC__
  // Blocks this large get their own mapping, which free() unmaps at once.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

long ReadStandardInput(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(0, buffer, size);
    // A signal before any byte arrives restarts the read.
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

std::string ShownPath(const std::string& path) {
  const std::size_t last = path.rfind('\\');
  if (last == std::string::npos || path.find('/', last) != std::string::npos) return path;
  std::string shown = path;
  shown[last] = '/';
  return shown;
}

}  // namespace korva
