// SPDX-License-Identifier: MIT
// The system services on 32-bit Windows, for KORVA32.DLL: kernel32 only.
//
// Every name goes through FileSystemName first (cut to 255 bytes), and a
// name holding "*" or "?" is refused before CreateFileA sees it, so no open
// ever takes a pattern. Failures are never reported beyond the result: a
// file that does not open is kNoFile, and the callers treat it as absent.
//
// An open refused with a sharing violation (someone else holds the file
// without sharing it) is tried again for a few milliseconds before it
// counts as refused (held_file_retry.h).
//
// The error mode is not switched here: the exports switch the critical-
// error and open-file dialogs off once for the whole call (QuietErrorMode),
// which covers every call below.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/held_file_retry.h"
#include "platform/platform.h"

namespace korva {
namespace {

// INVALID_HANDLE_VALUE is (HANDLE)-1, which is kNoFile: a failed CreateFileA
// hands back the library's "no file" without translation.
static_assert(sizeof(FileHandle) == sizeof(HANDLE), "handle fits FileHandle");

HANDLE AsHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FileHandle FromHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile
                                        : reinterpret_cast<FileHandle>(handle);
}

// The name handed to kernel32, or "" when the name is refused.
std::string OpenableName(const std::string& name) {
  std::string cut = FileSystemName(name);
  if (cut.empty() || IsPattern(cut)) return "";
  return cut;
}

// `held` tells whether the open was refused because someone else holds
// the file in a way that excludes this open.
HANDLE Open(const std::string& name, DWORD access, DWORD share,
            DWORD disposition, bool& held) {
  HANDLE handle = CreateFileA(name.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  held = handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
  return handle;
}

FileHandle OpenExistingExclusive(const std::string& name) {
  std::string path = OpenableName(name);
  if (path.empty()) return kNoFile;
  return OpenWaitingForHolder([&](bool& held) {
    return FromHandle(Open(path, GENERIC_READ, 0, OPEN_EXISTING, held));
  });
}

FileHandle OpenOrCreate(const std::string& name, bool share_read_write) {
  std::string path = OpenableName(name);
  if (path.empty()) return kNoFile;
  DWORD share = share_read_write ? (FILE_SHARE_READ | FILE_SHARE_WRITE) : 0;
  return OpenWaitingForHolder([&](bool& held) {
    HANDLE handle =
        Open(path, GENERIC_READ | GENERIC_WRITE, share, OPEN_ALWAYS, held);
    // A read-only file, a read-only medium or a denied write access still
    // lets the file be read.
    if (handle == INVALID_HANDLE_VALUE && !held)
      handle = Open(path, GENERIC_READ, share, OPEN_ALWAYS, held);
    return FromHandle(handle);
  });
}

std::int64_t FileSize(FileHandle file) {
  LARGE_INTEGER size;
  if (file == kNoFile || !GetFileSizeEx(AsHandle(file), &size)) return 0;
  return size.QuadPart;
}

// ReadFile takes a DWORD count; the library never asks for more than a few
// hundred bytes at a time, but a large request is still split.
std::size_t ReadFully(HANDLE handle, char* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    DWORD want = static_cast<DWORD>(
        count - done > 0x40000000u ? 0x40000000u : count - done);
    DWORD got = 0;
    if (!ReadFile(handle, out + done, want, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

std::size_t ReadNext(FileHandle file, void* buffer, std::size_t count) {
  if (file == kNoFile || count == 0) return 0;
  DWORD want = static_cast<DWORD>(count > 0x40000000u ? 0x40000000u : count);
  DWORD got = 0;
  if (!ReadFile(AsHandle(file), buffer, want, &got, nullptr)) return 0;
  return got;
}

// Moving the file pointer and reading sequentially is measured faster
// under Wine than a read with an OVERLAPPED offset. The library reads a
// file from one thread at a time, so nothing else moves the pointer between
// the two calls.
void ReadAt(FileHandle file, std::int64_t position, void* buffer,
            std::size_t count) {
  if (file == kNoFile || position < 1) return;
  char* out = static_cast<char*>(buffer);
  LARGE_INTEGER offset;
  offset.QuadPart = position - 1;
  std::size_t done = 0;
  if (SetFilePointerEx(AsHandle(file), offset, nullptr, FILE_BEGIN))
    done = ReadFully(AsHandle(file), out, count);
  // Past the end of the file (or after a failed read) the bytes are zeros.
  std::memset(out + done, 0, count - done);
}

void Close(FileHandle file) {
  if (file != kNoFile) CloseHandle(AsHandle(file));
}

// FILE_SHARE_DELETE lets the publisher rename or remove the file while a
// list holds it open.
FileHandle OpenShared(const std::string& name) {
  std::string path = OpenableName(name);
  if (path.empty()) return kNoFile;
  return OpenWaitingForHolder([&](bool& held) {
    return FromHandle(Open(path, GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           OPEN_EXISTING, held));
  });
}

// The NUL device opens for anyone; only a lack of handles keeps it shut.
bool NoFilesLeft() {
  HANDLE probe = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_NO_SYSTEM_RESOURCES ||
         error == ERROR_NOT_ENOUGH_MEMORY;
}

// The mapping object is closed as soon as the view exists: the view keeps
// the section alive, and once the file is closed too, the list holds no
// handle that an exclusive open by the exports could meet.
bool MapForReading(FileHandle file, MappedView& view) {
  view = MappedView();
  const std::int64_t size = FileSize(file);
  if (size == 0) return file != kNoFile;
  if (static_cast<std::uint64_t>(size) > SIZE_MAX) return false;
  HANDLE mapping = CreateFileMappingA(AsHandle(file), nullptr, PAGE_READONLY,
                                      0, 0, nullptr);
  if (!mapping) return false;
  void* bytes = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0,
                              static_cast<SIZE_T>(size));
  CloseHandle(mapping);
  if (!bytes) return false;
  view.bytes = static_cast<const std::uint8_t*>(bytes);
  view.size = size;
  return true;
}

void UnmapView(MappedView& view) {
  if (view.bytes) UnmapViewOfFile(view.bytes);
  view = MappedView();
}

const DWORD kProtected = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY;

void DeleteUnprotected(const std::string& name) {
  std::string path = OpenableName(name);
  if (path.empty()) return;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kProtected))
    return;
  DeleteFileA(path.c_str());
}

bool PatternHasFile(const std::string& pattern) {
  std::string cut = FileSystemName(pattern);
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(cut.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    // Files of every kind count, read-only, hidden and system ones too;
    // directories do not.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found = true;
  } while (!found && FindNextFileA(search, &entry));
  FindClose(search);
  return found;
}

// The full form of `path` as the current directory would hold it: no
// trailing backslash except at a drive's root. Empty when it cannot be had.
std::string CurrentDirForm(const std::string& path) {
  char full[MAX_PATH + 1];
  DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return "";
  std::string form(full, length);
  while (form.size() > 3 && form.back() == '\\') form.pop_back();
  return form;
}

bool IsCurrentDir(const std::string& path) {
  char current[MAX_PATH + 1];
  DWORD length = GetCurrentDirectoryA(sizeof current, current);
  if (length == 0 || length >= sizeof current) return false;
  std::string form = CurrentDirForm(path);
  return !form.empty() && form == std::string(current, length);
}

// Every lookup makes the data directory current. SetCurrentDirectoryA is a
// wineserver round trip under Wine (about 40 % of a lookup there), while
// GetFullPathNameA and GetCurrentDirectoryA only read the process's own
// state; so the directory is changed only when it is not already the
// current one, byte for byte, which leaves the process exactly as the
// change would.
bool SetCurrentDir(const std::string& directory) {
  std::string path = FileSystemName(directory);
  if (path.empty()) return false;
  if (IsCurrentDir(path)) return true;
  return SetCurrentDirectoryA(path.c_str()) != 0;
}

std::string HostExecutablePath() {
  // One byte more than the 260 asked for, so that the text is ended even
  // where the system fills the whole buffer without a NUL.
  char buffer[261] = {};
  DWORD length = GetModuleFileNameA(nullptr, buffer, 260);
  if (length > 260) length = 260;
  return std::string(buffer, length);
}

std::uint32_t LogicalDriveMask() { return GetLogicalDrives(); }

}  // namespace

// Sleep counts whole timer ticks (up to 15.6 ms on Windows), far more than
// a pause asks; so the wait yields the processor until the performance
// counter says the time is up.
void BackendPause(std::uint32_t microseconds) {
  LARGE_INTEGER frequency, start, now;
  if (!QueryPerformanceFrequency(&frequency) || !QueryPerformanceCounter(&start)) {
    Sleep(microseconds < 1000 ? 1 : microseconds / 1000);
    return;
  }
  const LONGLONG ticks = frequency.QuadPart * microseconds / 1000000;
  do {
    SwitchToThread();
    QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < ticks);
}

namespace {

// GetFullPathNameA resolves the text against the current directory (of its
// drive, for a text with a drive letter) and folds "." and ".." as every
// open of a relative name would.
std::string AbsoluteDirectory(const std::string& directory) {
  char full[MAX_PATH + 1];
  DWORD length = GetFullPathNameA(directory.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return "";
  std::string path(full, length);
  if (!directory.empty() && directory.back() == '\\' && path.back() != '\\')
    path += '\\';
  return path;
}

std::uint32_t QuietErrorMode() {
  return SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

void RestoreErrorMode(std::uint32_t previous) {
  SetErrorMode(static_cast<UINT>(previous));
}

// SetThreadErrorMode exists from Windows 7 on. It is looked up rather than
// imported, so that KORVA32.DLL still loads on the systems its hosts run
// on; where it is missing the dialogs stay as the host set them, since the
// process-wide mode is not the handle interface's to change.
typedef BOOL(WINAPI* SetThreadErrorModeFn)(DWORD mode, LPDWORD previous);

SetThreadErrorModeFn ThreadErrorModeSetter() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (!kernel) return nullptr;
  return reinterpret_cast<SetThreadErrorModeFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadErrorMode")));
}

std::uint32_t QuietThreadErrorMode() {
  SetThreadErrorModeFn set = ThreadErrorModeSetter();
  DWORD previous = 0;
  if (set) set(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
  return previous;
}

void RestoreThreadErrorMode(std::uint32_t previous) {
  SetThreadErrorModeFn set = ThreadErrorModeSetter();
  if (set) set(static_cast<DWORD>(previous), nullptr);
}

// An empty variable and an absent one both give length 0; the last error
// tells them apart.
bool EnvironmentValue(const std::string& name, std::string& value) {
  value.clear();
  std::string buffer(256, '\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableA(name.c_str(), &buffer[0],
                                                 static_cast<DWORD>(buffer.size()));
    if (length == 0) return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (length < buffer.size()) {
      value.assign(buffer.data(), length);
      return true;
    }
    buffer.assign(length, '\0');  // the size it needs, its NUL included
  }
}

// The profile directory, for completeness: the Windows search does not use
// it (the list lives beside the program or where KORVA_DIR says).
std::string HomeDirectory() {
  std::string path;
  if (!EnvironmentValue("USERPROFILE", path)) return "";
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

bool HasSharedDataDirectories() { return false; }

// Filled member by member, so that a member added to or moved in the
// table cannot pick up the wrong routine. Made at compile time (the
// table is a constant), so no code runs to make it.
constexpr Platform Win32Table() {
  Platform table = {};
  table.OpenExistingExclusive = OpenExistingExclusive;
  table.OpenOrCreate = OpenOrCreate;
  table.FileSize = FileSize;
  table.ReadNext = ReadNext;
  table.ReadAt = ReadAt;
  table.Close = Close;
  table.DeleteUnprotected = DeleteUnprotected;
  table.PatternHasFile = PatternHasFile;
  table.SetCurrentDir = SetCurrentDir;
  table.HostExecutablePath = HostExecutablePath;
  table.LogicalDriveMask = LogicalDriveMask;
  table.QuietErrorMode = QuietErrorMode;
  table.RestoreErrorMode = RestoreErrorMode;
  table.AbsoluteDirectory = AbsoluteDirectory;
  table.OpenShared = OpenShared;
  table.NoFilesLeft = NoFilesLeft;
  table.MapForReading = MapForReading;
  table.UnmapView = UnmapView;
  table.QuietThreadErrorMode = QuietThreadErrorMode;
  table.RestoreThreadErrorMode = RestoreThreadErrorMode;
  table.EnvironmentValue = EnvironmentValue;
  table.HomeDirectory = HomeDirectory;
  table.HasSharedDataDirectories = HasSharedDataDirectories;
  return table;
}

}  // namespace

extern const Platform kNativePlatform = Win32Table();

}  // namespace korva
