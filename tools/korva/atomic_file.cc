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
    // Cleared only here and before the file read below, so a path refused earlier leaves the
    // caller's bytes as they were.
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
  // A directory can open as a stream on some systems and fail only at the read, so it is tested
  // first to give a clear reason.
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
  // The size serves only as a hint for the reservation. The loop reads until the stream ends, so a
  // file that grows meanwhile is still read on.
  if (!ec && size > 0 && size < bytes.max_size()) bytes.reserve(static_cast<std::size_t>(size));
  char chunk[1 << 16];
  // The last piece is usually short: read() then reports failure, but gcount() still holds the
  // bytes that came, and they must be appended before the loop ends.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    error = path + ": read failed";
    return false;
  }
  return true;
}

std::string TemporaryPrefix(const std::string& base, const std::string& host) {
  std::string plain;
  // Letters and digits alone are kept, 32 at most: base "log.adi" on host "my-pc" gives
  // "log.adi.korva-mypc-".
  for (char c : host)
    if (plain.size() < 32 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9')))
      plain += c;
  return base + ".korva-" + (plain.empty() ? "host" : plain) + "-";
}

bool ProcessOfTemporary(const std::string& name, const std::string& prefix,
                        unsigned long& process) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  std::size_t at = prefix.size(), digits = 0;
  // Written even when the name is refused afterwards, so callers may read process only after a
  // true result.
  process = 0;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9' && digits < 10) {
    process = process * 10 + static_cast<unsigned long>(name[at] - '0');
    ++at;
    ++digits;
  }
  if (digits == 0 || at >= name.size() || name[at] != '-') return false;
  std::size_t letters = 0;
  for (++at; at < name.size() && name[at] != '.'; ++at, ++letters) {
    const char c = name[at];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
      return false;
  }
  // With the prefix "log.adi.korva-mypc-", the name "log.adi.korva-mypc-4711-aB3xYz.tmp" gives
  // process 4711 and six letters, and is accepted.
  return letters >= 6 && letters <= 16 && (at == name.size() || name.substr(at) == ".tmp");
}

void RemoveAbandonedTemporaries(const std::string& directory, const std::string& prefix,
                                bool (*alive)(unsigned long process), std::string& note) {
  std::error_code ec;
  for (fs::directory_iterator it(directory.empty() ? "." : directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    unsigned long process = 0;
    if (!ProcessOfTemporary(name, prefix, process) || alive(process)) continue;
    std::error_code type_ec;
    // symlink_status looks at the link itself, so a link with a matching name is skipped even when
    // it points to a regular file.
    if (!fs::is_regular_file(fs::symlink_status(it->path(), type_ec)) || type_ec) continue;
    std::error_code remove_ec;
    if (fs::remove(it->path(), remove_ec) && !remove_ec)
      note += (note.empty() ? "" : "; ") + std::string("removed ") + it->path().string() +
              ", left by a run that was stopped";
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  // Equal text needs no look at the disk, so this also holds for a file that is not there yet.
  if (a == b) return true;
  std::error_code ec;
  // An error, such as a file that does not exist, counts as not the same.
  return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace tool
}  // namespace korva
