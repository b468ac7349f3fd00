#include "tools/korva/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

namespace korva {
namespace tool {
namespace fs = std::filesystem;

bool ReadWholeFile(const std::string& path, std::string& bytes,
                   std::string& error) {
  if (path == "-") {
    std::ios::sync_with_stdio(false);
    bytes.assign(std::istreambuf_iterator<char>(std::cin),
                 std::istreambuf_iterator<char>());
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
