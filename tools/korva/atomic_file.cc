// SPDX-License-Identifier: MIT
#include "tools/korva/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tools/korva/console.h"

namespace korva {
namespace tool {
namespace fs = std::filesystem;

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
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = path + ": is a directory";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be opened (" + std::strerror(errno) + ")";
    return false;
  }
  // Read into a buffer of the file's size where it has one, so that a
  // large log is held once, not grown and copied on the way.
  bytes.clear();
  const std::uintmax_t size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
  if (!ec && size > 0 && size < bytes.max_size()) bytes.reserve(static_cast<std::size_t>(size));
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    error = path + ": read failed";
    return false;
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace tool
}  // namespace korva
