// SPDX-License-Identifier: MIT
// Replacing a user's file on Windows: a new file made with CREATE_NEW
// under a random name in the directory of the file it replaces, flushed,
// then put in the old one's place by ReplaceFileA, which keeps the old
// file's attributes and access rights (or moved there when there was no
// file). A name that is taken, a link among them, is never opened.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "tools/korva/atomic_file.h"

namespace korva {
namespace tool {
namespace {

// The temporary file being written, removed should the run be stopped by
// Ctrl+C or the console closing before the rename.
char g_temporary[MAX_PATH + 64] = "";

BOOL WINAPI RemoveTemporaryOnStop(DWORD) {
  if (g_temporary[0] != '\0') DeleteFileA(g_temporary);
  return FALSE;  // and the process stops as it would have
}

class TemporaryGuard {
 public:
  explicit TemporaryGuard(const std::string& name) {
    lstrcpynA(g_temporary, name.c_str(), sizeof g_temporary);
    SetConsoleCtrlHandler(RemoveTemporaryOnStop, TRUE);
  }
  ~TemporaryGuard() {
    if (!renamed_) DeleteFileA(g_temporary);
    g_temporary[0] = '\0';
    SetConsoleCtrlHandler(RemoveTemporaryOnStop, FALSE);
  }
  void Renamed() { renamed_ = true; }

 private:
  bool renamed_ = false;
};

std::string Reason(DWORD code) {
  char text[256] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == '.' || text[length - 1] == ' '))
    --length;
  std::string reason(text, length);
  return reason.empty() ? "system error " + std::to_string(code) : reason;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return ".";
  return path.substr(0, cut == 0 || path[cut - 1] == ':' ? cut + 1 : cut);
}

std::string BaseOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The file a name finally leads to (itself, or for a symbolic link the
// file it points to), so that a link stays and its target is updated.
bool FinalName(const std::string& path, std::string& target, std::string& error) {
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = path + ": is a link to a file that cannot be reached (" + Reason(GetLastError()) +
            "); nothing written";
    return false;
  }
  char name[MAX_PATH + 8];
  const DWORD length = GetFinalPathNameByHandleA(file, name, sizeof name, FILE_NAME_NORMALIZED);
  CloseHandle(file);
  if (length == 0 || length >= sizeof name) {
    error = path + ": the file this link names cannot be told; nothing written";
    return false;
  }
  target.assign(name, length);
  if (target.compare(0, 8, "\\\\?\\UNC\\") == 0) target = "\\\\" + target.substr(8);
  else if (target.compare(0, 4, "\\\\?\\") == 0) target = target.substr(4);
  return true;
}

// How many names (hard links) the file has; 0 when it cannot be told.
DWORD NamesOf(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION information;
  const DWORD names = GetFileInformationByHandle(file, &information) ? information.nNumberOfLinks : 0;
  CloseHandle(file);
  return names;
}

bool ProcessAlive(unsigned long process) {
  HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
  if (handle == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  const bool running = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
  CloseHandle(handle);
  return running;
}

std::string HostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

// A new, empty file beside `target` under a name no one can guess.
HANDLE CreateTemporary(const std::string& target, const std::string& prefix, std::string& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned int a = 0, b = 0;
    if (rand_s(&a) != 0 || rand_s(&b) != 0) break;
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%lu-%08x%08x.tmp", GetCurrentProcessId(), a, b);
    name = DirectoryOf(target);
    if (name.back() != '\\' && name.back() != '/') name += '\\';
    name += prefix + suffix;
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD part = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD wrote = 0;
    if (!WriteFile(file, data, part, &wrote, nullptr) || wrote == 0) return false;
    data += wrote;
    size -= wrote;
  }
  return true;
}

}  // namespace

bool ReplaceFileSafely(const std::string& path, const FileWriter& write, std::string& error,
                 std::string& warning) {
  warning.clear();
  std::string target = path;
  DWORD attributes = GetFileAttributesA(path.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // Every existing name is resolved, not only those marked as links:
  // Wine shows a POSIX symbolic link as a plain file, and replacing the
  // name would put a file in the link's place and remove the file it
  // points to.
  if (exists) {
    if (!FinalName(path, target, error)) return false;
    attributes = GetFileAttributesA(target.c_str());
  }
  if (exists && (attributes == INVALID_FILE_ATTRIBUTES ||
                 (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
    error = path + ": is not a regular file; nothing written";
    return false;
  }
  const DWORD names = exists ? NamesOf(target) : 1;
  if (names > 1) {
    error = path + ": has " + std::to_string(names) +
            " names (hard links); replacing it would part it from the others, "
            "so nothing was written (write the log elsewhere with -o)";
    return false;
  }
  const std::string prefix = TemporaryPrefix(BaseOf(target), HostName());
  std::string removed;
  RemoveAbandonedTemporaries(DirectoryOf(target), prefix, ProcessAlive, removed);
  std::string name;
  HANDLE file = CreateTemporary(target, prefix, name);
  if (file == INVALID_HANDLE_VALUE) {
    error = path + ": no temporary file can be made in " + DirectoryOf(target) + " (" +
            Reason(GetLastError()) + "); nothing written";
    return false;
  }
  TemporaryGuard guard(name);
  auto sink = [file](const char* data, std::size_t size) { return WriteAll(file, data, size); };
  std::string problem;
  auto note = [&problem](const char* what) {
    if (problem.empty()) problem = std::string(what) + " (" + Reason(GetLastError()) + ")";
  };
  SetLastError(0);
  if (!write(sink)) note("write failed");
  if (problem.empty() && !FlushFileBuffers(file)) note("flush failed");
  if (!CloseHandle(file)) note("write failed");
  if (problem.empty()) {
    // ReplaceFileA keeps the old file's attributes and access rights; where
    // it cannot be used (some file systems), a plain replacing move.
    const bool replaced =
        exists && ReplaceFileA(target.c_str(), name.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!replaced &&
        !MoveFileExA(name.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      note("rename failed");
    else if (!replaced && exists)
      warning = path + ": replaced by a move; its attributes and access rights may not "
                       "have been kept";
  }
  if (!problem.empty()) {
    error = path + ": " + problem + (exists ? "; the file is as it was" : "; nothing written");
    return false;
  }
  guard.Renamed();
  if (!removed.empty()) warning += (warning.empty() ? "" : "; ") + removed;
  return true;
}

}  // namespace tool
}  // namespace korva
