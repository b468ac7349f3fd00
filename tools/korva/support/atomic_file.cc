// SPDX-License-Identifier: MIT
#include "tools/korva/support/atomic_file.h"

#include "platform/file_system.h"

namespace korva {
namespace tool {

// Reads a named input whole into one string, and tells whether two names lead to one file; the
// file work itself goes through Files(). The name "-" is read from standard input in a loop of
// chunks, while another path takes a single ReadInput call.
bool ReadWholeFile(const std::string& path, std::string& bytes,
                   std::string& error) {
  if (path == "-") {
    // Every byte as it comes, in large pieces.
    bytes.clear();
    std::string reason;
    OpenedFile input = kNotOpened;
    if (Files().OpenStandardInput(input, reason) != FileResult::kDone) {
      error = "standard input: cannot be opened (" + reason + ")";
      return false;
    }
    char chunk[1 << 16];
    std::size_t got = 0;
    bool read = true;
    // A chunk that comes back less than full ends the loop, so an input of exactly 65536 bytes
    // takes a second read to find its end.
    do {
      read = Files().ReadUpTo(input, chunk, sizeof chunk, got, reason);
      if (read) bytes.append(chunk, got);
    } while (read && got == sizeof chunk);
    // Closed before `read` is looked at, so that a failed read releases the input too.
    std::string ignored;
    Files().CloseFile(input, ignored);
    if (!read) {
      error = "standard input: read failed";
      return false;
    }
    return true;
  }
  std::string reason;
  if (Files().ReadInput(path, bytes, reason) == FileResult::kDone) return true;
  error = path + ": " + reason;
  return false;
}

bool SameFile(const std::string& a, const std::string& b) {
  return a == b || Files().SameFileOrDirectory(a, b);
}

}  // namespace tool
}  // namespace korva
