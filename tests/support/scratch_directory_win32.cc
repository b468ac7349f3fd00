// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstdlib>

#include "tests/support/scratch_directory.h"

namespace korva {
namespace testing {
namespace {

// Removes `path` and everything in it, protected files too.
void Wipe(const std::string& path) {
  WIN32_FIND_DATAA entry;
  // The pattern also matches "." and "..", which the loop must skip or it would recurse into this
  // directory and its parent.
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      const std::string inner = path + "\\" + name;
      // Windows refuses to delete a read-only file, so the attributes are reset first. The
      // directory test below uses those the search returned earlier.
      SetFileAttributesA(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        Wipe(inner);
      else
        DeleteFileA(inner.c_str());
    } while (FindNextFileA(search, &entry));
    // An open search handle keeps the directory in use, so it is closed before the directory is
    // removed.
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  char temp[MAX_PATH + 1];
  // The path returned ends in a backslash, so the name can be appended directly.
  if (GetTempPathA(sizeof temp, temp) == 0) std::abort();
  // Unique per process and per directory made in it.
  static unsigned serial = 0;
  // Process 1234 tries korva-platform-1234-1 first. A name left over from an earlier process with
  // the same id only moves the serial on; another error would repeat for ever, so it aborts.
  for (;;) {
    path_ = std::string(temp) + "korva-platform-" +
            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    if (CreateDirectoryA(path_.c_str(), nullptr)) return;
    if (GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
  }
}

ScratchDirectory::~ScratchDirectory() {
  // Windows does not remove a directory that is a process's current one, so the process moves to
  // the temporary directory before the wipe.
  if (CurrentDirectory().compare(0, path_.size(), path_) == 0) {
    char temp[MAX_PATH + 1];
    GetTempPathA(sizeof temp, temp);
    ChangeDirectory(temp);
  }
  Wipe(path_);
}

std::string ScratchDirectory::SystemPath(const std::string& leaf) const {
  return path_ + "\\" + leaf;
}

void ScratchDirectory::MakeFile(const std::string& leaf, const std::string& bytes,
                                bool read_only) const {
  const std::string path = SystemPath(leaf);
  // CREATE_ALWAYS fails on an existing read-only file, so the attribute is cleared first. When
  // there is no such file the call fails without effect.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) std::abort();
  DWORD written = 0;
  // CREATE_ALWAYS has already left the file empty, so empty `bytes` need no write.
  if (!bytes.empty())
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  if (read_only) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
}

std::string ScratchDirectory::Contents(const std::string& leaf) const {
  // Sharing all three kinds of access lets the file be read while another handle has it open for
  // writing or deletion, if that handle shares reading.
  HANDLE h = CreateFileA(SystemPath(leaf).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<none>";
  std::string bytes;
  // A 10000-byte file arrives as 4096, 4096 and 1808 bytes; a successful read of 0 bytes then
  // marks the end.
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(h);
  return bytes;
}

// The target is made a full path here, and the flag 0 asks for a link to a file, not to a
// directory.
bool ScratchDirectory::MakeLink(const std::string& leaf, const std::string& target) const {
  // Some systems (Wine) report a link made that no later call can see.
  return CreateSymbolicLinkA(SystemPath(leaf).c_str(), SystemPath(target).c_str(), 0) != 0 &&
         GetFileAttributesA(SystemPath(leaf).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void ScratchDirectory::MakeDirectory(const std::string& leaf) const {
  CreateDirectoryA(SystemPath(leaf).c_str(), nullptr);
}

void ScratchDirectory::RemoveFile(const std::string& leaf) const {
  DeleteFileA(SystemPath(leaf).c_str());
}

bool ScratchDirectory::Exists(const std::string& leaf) const {
  return GetFileAttributesA(SystemPath(leaf).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string CurrentDirectory() {
  char now[MAX_PATH + 1];
  const DWORD length = GetCurrentDirectoryA(sizeof now, now);
  // On success the length leaves out the final NUL. When the buffer is too small it is the size
  // needed, so that case gives "", as does a failure, which returns 0.
  std::string path(now, length < sizeof now ? length : 0);
  // A drive's root keeps its backslash ("C:\").
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

void ChangeDirectory(const std::string& directory) {
  if (!SetCurrentDirectoryA(directory.c_str())) std::abort();
}

EnvironmentVariable::EnvironmentVariable(const std::string& name) : name_(name) {
  char value[32768];
  // A length of 0 can mean an empty variable or a missing one, and only the last error tells them
  // apart. It is cleared first so that an old error is not taken for this call's.
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
  was_set_ = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  if (length > 0 && length < sizeof value) old_value_.assign(value, length);
}

EnvironmentVariable::~EnvironmentVariable() {
  // A variable that was set but empty is put back as empty, not removed.
  if (was_set_) Set(old_value_);
  else Remove();
}

void EnvironmentVariable::Set(const std::string& value) {
  if (!SetEnvironmentVariableA(name_.c_str(), value.c_str())) std::abort();
}

// A null value removes the variable, while Set("") passes an empty string.
void EnvironmentVariable::Remove() { SetEnvironmentVariableA(name_.c_str(), nullptr); }

}  // namespace testing
}  // namespace korva
