// SPDX-License-Identifier: MIT
#include "platform/file_system.h"

namespace korva {
namespace {

// Keeps the table of file operations that Files() hands out, and builds, recognises and clears
// away the names of temporaries. ProcessOfTemporary reads back the process id that follows a
// TemporaryPrefix, and RemoveAbandonedTemporaries deletes by it. The cleanup works through
// Files(), so a table installed for a test serves it too.
const FileSystem* g_current_file_system = &kNativeFileSystem;

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// `name` in `directory`, with the separator the directory already uses.
std::string Joined(const std::string& directory, const std::string& name) {
  // `directory` must not be empty here; RemoveAbandonedTemporaries turns "" into "." first.
  const char last = directory.back();
  if (last == '/' || last == '\\') return directory + name;
  const bool backslashes = directory.find('\\') != std::string::npos &&
                           directory.find('/') == std::string::npos;
  return directory + (backslashes ? "\\" : "/") + name;
}

}  // namespace

const FileSystem& Files() { return *g_current_file_system; }

void SetFileSystemForTesting(const FileSystem* files) {
  g_current_file_system = files ? files : &kNativeFileSystem;
}

std::string TemporaryPrefix(const std::string& base, const std::string& host) {
  std::string plain;
  // Dropping all but letters and digits keeps hyphens out of the host part: "my-pc.lan" gives
  // "mypclan".
  for (char c : host)
    if (plain.size() < 32 && IsLetterOrDigit(c)) plain += c;
  return base + ".korva-" + (plain.empty() ? "host" : plain) + "-";
}

// With prefix "a.korva-pc-", the name "a.korva-pc-412-x7Yb2Q.tmp" gives process 412; a user's
// "a.korva-pc-notes" has no digits and is refused.
bool ProcessOfTemporary(const std::string& name, const std::string& prefix,
                        unsigned long& process) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  std::size_t at = prefix.size(), digits = 0;
  process = 0;
  // An eleventh digit stops the loop and then fails the hyphen test.
  while (at < name.size() && name[at] >= '0' && name[at] <= '9' && digits < 10) {
    process = process * 10 + static_cast<unsigned long>(name[at] - '0');
    ++at;
    ++digits;
  }
  if (digits == 0 || at >= name.size() || name[at] != '-') return false;
  std::size_t letters = 0;
  for (++at; at < name.size() && name[at] != '.'; ++at, ++letters)
    if (!IsLetterOrDigit(name[at])) return false;
  return letters >= 6 && letters <= 16 && (at == name.size() || name.substr(at) == ".tmp");
}

void RemoveAbandonedTemporaries(const std::string& directory, const std::string& prefix,
                                bool (*alive)(unsigned long process), std::string& note) {
  const std::string dir = directory.empty() ? std::string(".") : directory;
  std::vector<std::string> names;
  if (!Files().ListFiles(dir, names)) return;
  for (const std::string& name : names) {
    unsigned long process = 0;
    if (!ProcessOfTemporary(name, prefix, process) || alive(process)) continue;
    const std::string path = Joined(dir, name);
    std::string reason;
    // A file that cannot be removed is passed over without a note, so cleanup never fails its
    // caller.
    if (Files().RemoveFile(path, reason) == FileResult::kDone)
      note += (note.empty() ? "" : "; ") + std::string("removed ") + path +
              ", left by a run that was stopped";
  }
}

}  // namespace korva
