// SPDX-License-Identifier: MIT
#include "tools/korva/support/atomic_file.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/file_system.h"

namespace korva {
namespace tool {

bool ReadWholeFile(const std::string& path, std::string& bytes,
                   std::string& error) {
  if (path == "-") {
    // Every byte as it comes, in large pieces.
    UseBinaryStdin();
    bytes.clear();
    char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) bytes.append(chunk, got);
    if (std::ferror(stdin)) {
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
