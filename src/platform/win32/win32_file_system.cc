// SPDX-License-Identifier: MIT
// The file-system table on Windows, kernel32 only. A lookup holds the
// catalogue and the overlay open without sharing for a moment; while it
// does, a rename over the file or its removal is refused with a sharing
// violation or an access denial, reported as kBusy. A user's file is
// replaced by a new file made with CREATE_NEW under a random name in the
// directory of the file it replaces, flushed, then put in the old one's
// place by ReplaceFileA, which keeps the old file's attributes and access
// rights (or moved there when there was no file).
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace korva {
namespace {

std::string SystemReason(DWORD code) {
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == '.' || text[length - 1] == ' '))
    --length;
  if (length == 0) return "Windows error " + std::to_string(code);
  return std::string(text, length);
}

FileResult Classify(DWORD code) {
  switch (code) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
      return FileResult::kBusy;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileResult::kAbsent;
    default:
      return FileResult::kFailed;
  }
}

FileResult Fail(std::string& reason) {
  DWORD code = GetLastError();
  reason = SystemReason(code);
  return Classify(code);
}

// All `size` bytes at `data`; false (GetLastError telling why) when they
// could not all be written.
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

FileResult WriteNewFile(const std::string& path, const std::string& bytes,
                        std::string& reason) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    FileResult result = Fail(reason);
    return result == FileResult::kBusy ? FileResult::kFailed : result;
  }
  bool ok = WriteAll(file, bytes.data(), bytes.size());
  if (!ok) reason = SystemReason(GetLastError());
  if (ok && !FlushFileBuffers(file)) {
    ok = false;
    reason = SystemReason(GetLastError());
  }
  CloseHandle(file);
  if (!ok) {
    DeleteFileA(path.c_str());
    return FileResult::kFailed;
  }
  return FileResult::kDone;
}

// An existing regular file opened for reading, shared; INVALID_HANDLE_VALUE
// with `result` and `reason` set.
HANDLE OpenRegularForReading(const std::string& path, std::int64_t& size, FileResult& result,
                             std::string& reason) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    result = Fail(reason);
    return file;
  }
  LARGE_INTEGER length;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length)) {
    CloseHandle(file);
    reason = "not a regular file";
    result = FileResult::kFailed;
    return INVALID_HANDLE_VALUE;
  }
  size = length.QuadPart;
  return file;
}

bool ReadUpTo(HANDLE file, char* into, std::size_t count, std::size_t& got) {
  got = 0;
  while (got < count) {
    DWORD part = 0;
    if (!ReadFile(file, into + got, static_cast<DWORD>(count - got), &part, nullptr))
      return false;
    if (part == 0) break;
    got += part;
  }
  return true;
}

const std::size_t kPiece = 1 << 16;

FileResult ReadWholeFile(const std::string& path, std::int64_t most, std::string& bytes,
                         std::string& reason) {
  bytes.clear();
  std::int64_t size = 0;
  FileResult result = FileResult::kFailed;
  HANDLE file = OpenRegularForReading(path, size, result, reason);
  if (file == INVALID_HANDLE_VALUE) return result;
  if (size > most) {
    CloseHandle(file);
    reason = std::to_string(size) + " bytes, more than the " + std::to_string(most) +
             " such a file can be";
    return FileResult::kFailed;
  }
  char chunk[kPiece];
  for (;;) {
    std::size_t got = 0;
    if (!ReadUpTo(file, chunk, sizeof chunk, got)) {
      reason = SystemReason(GetLastError());
      CloseHandle(file);
      return FileResult::kFailed;
    }
    if (static_cast<std::int64_t>(bytes.size() + got) > most) {
      CloseHandle(file);
      reason = "more than the " + std::to_string(most) + " bytes such a file can be";
      return FileResult::kFailed;
    }
    bytes.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  CloseHandle(file);
  return FileResult::kDone;
}

FileResult ReadInput(const std::string& path, std::string& bytes, std::string& reason) {
  bytes.clear();
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    reason = "is a directory";
    return FileResult::kFailed;
  }
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const FileResult result = Fail(reason);
    reason = "cannot be opened (" + reason + ")";
    return result == FileResult::kAbsent ? result : FileResult::kFailed;
  }
  // Into room of the file's size where it has one, so that a large log is
  // held once, not grown and copied on the way.
  LARGE_INTEGER length;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length) &&
      length.QuadPart > 0 && static_cast<std::uint64_t>(length.QuadPart) < bytes.max_size())
    bytes.reserve(static_cast<std::size_t>(length.QuadPart));
  char chunk[kPiece];
  for (;;) {
    std::size_t got = 0;
    // A pipe whose writer has gone reports the end as a broken pipe.
    if (!ReadUpTo(file, chunk, sizeof chunk, got) && GetLastError() != ERROR_BROKEN_PIPE) {
      CloseHandle(file);
      reason = "read failed";
      return FileResult::kFailed;
    }
    bytes.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  CloseHandle(file);
  return FileResult::kDone;
}

FileResult ReadFileStart(const std::string& path, std::size_t count, std::string& bytes,
                         std::string& reason) {
  bytes.assign(count, '\0');
  std::int64_t size = 0;
  FileResult result = FileResult::kFailed;
  HANDLE file = OpenRegularForReading(path, size, result, reason);
  if (file == INVALID_HANDLE_VALUE) {
    bytes.clear();
    return result;
  }
  std::size_t got = 0;
  const bool ok = count == 0 || ReadUpTo(file, &bytes[0], count, got);
  if (!ok) reason = SystemReason(GetLastError());
  CloseHandle(file);
  bytes.resize(got);
  return ok ? FileResult::kDone : FileResult::kFailed;
}

FileResult FileHolds(const std::string& path, const std::string& bytes, bool& same,
                     std::string& reason) {
  same = false;
  std::int64_t size = 0;
  FileResult result = FileResult::kFailed;
  HANDLE file = OpenRegularForReading(path, size, result, reason);
  if (file == INVALID_HANDLE_VALUE) return result;
  if (size != static_cast<std::int64_t>(bytes.size())) {
    CloseHandle(file);
    return FileResult::kDone;
  }
  char chunk[kPiece];
  std::size_t at = 0;
  bool ok = true;
  for (;;) {
    std::size_t got = 0;
    if (!ReadUpTo(file, chunk, sizeof chunk, got)) {
      reason = SystemReason(GetLastError());
      ok = false;
      break;
    }
    if (got > bytes.size() - at || std::memcmp(chunk, bytes.data() + at, got) != 0) break;
    at += got;
    if (got < sizeof chunk) {
      same = at == bytes.size();
      break;
    }
  }
  CloseHandle(file);
  return ok ? FileResult::kDone : FileResult::kFailed;
}

FileResult CopyToNewFile(const std::string& from, const std::string& to,
                         std::string& reason) {
  std::int64_t size = 0;
  FileResult result = FileResult::kFailed;
  HANDLE in = OpenRegularForReading(from, size, result, reason);
  if (in == INVALID_HANDLE_VALUE) return result;
  HANDLE out = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    FileResult failed = Fail(reason);
    CloseHandle(in);
    return failed == FileResult::kBusy ? FileResult::kFailed : failed;
  }
  char chunk[kPiece];
  bool ok = true;
  for (;;) {
    std::size_t got = 0;
    if (!ReadUpTo(in, chunk, sizeof chunk, got) || !WriteAll(out, chunk, got)) {
      ok = false;
      reason = SystemReason(GetLastError());
      break;
    }
    if (got < sizeof chunk) break;
  }
  if (ok && !FlushFileBuffers(out)) {
    ok = false;
    reason = SystemReason(GetLastError());
  }
  CloseHandle(out);
  CloseHandle(in);
  if (!ok) {
    DeleteFileA(to.c_str());
    return FileResult::kFailed;
  }
  return FileResult::kDone;
}

bool ReadsStandInLookupsWay() { return true; }

std::int64_t SizeOfFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// GetFileAttributesExA opens no handle.
bool StampOfFile(const std::string& path, FileStamp& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  stamp.size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stamp.modified = (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                   data.ftLastWriteTime.dwLowDateTime;
  return true;
}

// A handle with no data access (attributes only) does not stand in the
// way of a lookup's unshared open.
bool IdentityOfFile(const std::string& path, FileIdentity& identity) {
  HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool ok = GetFileInformationByHandle(file, &information) &&
                  !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(file);
  if (!ok) return false;
  identity.volume = information.dwVolumeSerialNumber;
  identity.number = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                    information.nFileIndexLow;
  identity.changed = (static_cast<std::int64_t>(information.ftCreationTime.dwHighDateTime) << 32) |
                     information.ftCreationTime.dwLowDateTime;
  return true;
}

// The rename is asked of the system directly (ntdll's
// NtSetInformationFile, FileRenameInformation) on a handle of the source
// alone. MoveFileEx does more under Wine: it opens the destination
// without sharing to see whether it exists, and a lookup that opens the
// catalogue at that moment is refused. The only handle here is the
// source's, closed at once; while it is open the file it renames is held
// too, the shortest time a rename allows.

struct IoStatusBlock {
  union {
    LONG Status;
    PVOID Pointer;
  };
  ULONG_PTR Information;
};

struct RenameInformation {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  ULONG FileNameLength;
  WCHAR FileName[1];
};

const int kFileRenameInformation = 10;
const LONG kStatusAccessDenied = static_cast<LONG>(0xC0000022L);
const LONG kStatusSharingViolation = static_cast<LONG>(0xC0000043L);

typedef LONG(WINAPI* SetInformationFileFunction)(HANDLE, IoStatusBlock*, PVOID, ULONG, int);
typedef ULONG(WINAPI* StatusToErrorFunction)(LONG);

// "\??\C:\dir\name" or "\??\UNC\server\share\name" for a path.
std::wstring NtPathOf(const std::string& path) {
  int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (length <= 0) return L"";
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], length);
  DWORD full_length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (full_length == 0) return L"";
  std::wstring full(full_length, L'\0');
  full_length = GetFullPathNameW(wide.c_str(), full_length, &full[0], nullptr);
  full.resize(full_length);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

// The rename of the file `from` to the NT path `target`, replacing it, on
// a handle of `from` opened with `access`; kStatusCannotOpen when `from`
// does not open (GetLastError tells why).
const LONG kStatusCannotOpen = static_cast<LONG>(0xE0000001L);

LONG RenameOnHandle(SetInformationFileFunction set_information, const std::string& from,
                    const std::wstring& target, DWORD access) {
  HANDLE source = CreateFileA(from.c_str(), access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (source == INVALID_HANDLE_VALUE) return kStatusCannotOpen;
  const std::size_t name_bytes = target.size() * sizeof(WCHAR);
  std::string storage(sizeof(RenameInformation) + name_bytes, '\0');
  RenameInformation* info = reinterpret_cast<RenameInformation*>(&storage[0]);
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<ULONG>(name_bytes);
  std::memcpy(info->FileName, target.data(), name_bytes);
  IoStatusBlock io = {};
  const LONG status = set_information(source, &io, info, static_cast<ULONG>(storage.size()),
                                      kFileRenameInformation);
  CloseHandle(source);
  return status;
}

FileResult RenameReplacing(const std::string& from, const std::string& to,
                           std::string& reason) {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  SetInformationFileFunction set_information =
      ntdll ? reinterpret_cast<SetInformationFileFunction>(
                  reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")))
            : nullptr;
  StatusToErrorFunction to_error =
      ntdll ? reinterpret_cast<StatusToErrorFunction>(
                  reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")))
            : nullptr;
  const std::wstring target = NtPathOf(to);
  if (!set_information || !to_error || target.empty()) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return FileResult::kDone;
    return Fail(reason);
  }
  // First on a handle that holds no access to the data and none to
  // delete: such a handle stands in no lookup's way, also in the moment
  // between the rename and its close, when it already holds the file
  // under the new name. Windows asks for delete access to rename (access
  // denied); then the rename is made on a handle with it, and a lookup
  // that opens the renamed file in that moment is refused.
  // Access denied also means that a lookup holds `to`; once a rename
  // without delete access has worked in this process, it means only that.
  static bool renames_without_delete_access = false;
  LONG status = RenameOnHandle(set_information, from, target, SYNCHRONIZE);
  if (status >= 0) renames_without_delete_access = true;
  if (status == kStatusAccessDenied && !renames_without_delete_access)
    status = RenameOnHandle(set_information, from, target, DELETE | SYNCHRONIZE);
  if (status == kStatusCannotOpen) return Fail(reason);
  if (status >= 0) return FileResult::kDone;
  reason = SystemReason(to_error(status));
  return status == kStatusSharingViolation || status == kStatusAccessDenied ? FileResult::kBusy
                                                                           : FileResult::kFailed;
}

FileResult RemoveFile(const std::string& path, std::string& reason) {
  if (DeleteFileA(path.c_str())) return FileResult::kDone;
  return Fail(reason);
}

void SyncDirectory(const std::string&) {}

bool ListFiles(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  std::string pattern = directory.empty() ? std::string(".") : directory;
  if (pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
  pattern += '*';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return true;
}

// The lock is the open itself: no sharing, and the file goes when the
// handle closes, which the system does for a process that is killed too.
// The name is opened as itself, a link never followed; what it names must
// be an empty file of one name before it is marked to go, so that no
// user's file planted there (or reached through a link) is removed.
FileResult TryLockFile(const std::string& path, FileLock& lock,
                       std::string& reason) {
  lock = kNoLock;
  // Opened if it is there, else made new: a name that exists yet does
  // not open (a link to nothing, which Wine would follow and create) is
  // never created through.
  const DWORD access = GENERIC_READ | GENERIC_WRITE | DELETE;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 3 && file == INVALID_HANDLE_VALUE; ++attempt) {
    file = CreateFileA(path.c_str(), access, 0, nullptr, OPEN_EXISTING, flags, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) break;
    file = CreateFileA(path.c_str(), access, 0, nullptr, CREATE_NEW, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    if (file == INVALID_HANDLE_VALUE && attempt == 2) {
      reason = "is there but cannot be opened (a link to nothing?); remove it";
      return FileResult::kFailed;
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    FileResult result = Fail(reason);
    // A directory refuses the open as access denied, which is no holder
    // to wait for.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      reason = "is not a regular file; remove it";
      return FileResult::kFailed;
    }
    return result == FileResult::kAbsent ? FileResult::kFailed : result;
  }
  BY_HANDLE_FILE_INFORMATION information;
  LARGE_INTEGER size;
  const char* problem = nullptr;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      !GetFileSizeEx(file, &size))
    problem = "is not a regular file; remove it";
  else if (information.nNumberOfLinks == 0) {
    // The holder let go and its file went between our open and now (Wine
    // removes the name when the last handle closes): free again.
    CloseHandle(file);
    reason = "the lock file was removed while it was taken";
    return FileResult::kBusy;
  }
  else if (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
    problem = "is a link, which korva pack never follows; remove it";
  else if (size.QuadPart != 0)
    problem = "holds data, so it is no lock file of korva pack; move it away";
  else if (information.nNumberOfLinks != 1)
    problem = "has other names (hard links); remove it";
  FILE_DISPOSITION_INFO disposition = {TRUE};
  if (!problem && !SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                              sizeof disposition))
    problem = "cannot be marked to go when the pack ends";
  if (problem) {
    CloseHandle(file);
    reason = problem;
    return FileResult::kFailed;
  }
  lock = reinterpret_cast<FileLock>(file);
  return FileResult::kDone;
}

void UnlockFile(const std::string&, FileLock lock) {
  if (lock != kNoLock) CloseHandle(reinterpret_cast<HANDLE>(lock));
}

void SleepMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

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
    error = path + ": is a link to a file that cannot be reached (" + SystemReason(GetLastError()) +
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

std::string TemporaryPrefixFor(const std::string& target) {
  return TemporaryPrefix(BaseOf(target), HostName());
}

bool ReplaceUserFile(const std::string& path, const FileWriter& write, std::string& error,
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
  const std::string prefix = TemporaryPrefixFor(target);
  std::string removed;
  RemoveAbandonedTemporaries(DirectoryOf(target), prefix, ProcessAlive, removed);
  std::string name;
  HANDLE file = CreateTemporary(target, prefix, name);
  if (file == INVALID_HANDLE_VALUE) {
    error = path + ": no temporary file can be made in " + DirectoryOf(target) + " (" +
            SystemReason(GetLastError()) + "); nothing written";
    return false;
  }
  TemporaryGuard guard(name);
  auto sink = [file](const char* data, std::size_t size) { return WriteAll(file, data, size); };
  std::string problem;
  auto note = [&problem](const char* what) {
    if (problem.empty()) problem = std::string(what) + " (" + SystemReason(GetLastError()) + ")";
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

}  // namespace

const FileSystem kNativeFileSystem = {
    WriteNewFile,   ReadWholeFile,  ReadInput,      ReadFileStart,   FileHolds,
    CopyToNewFile,  ReadsStandInLookupsWay,         SizeOfFile,      StampOfFile,
    IdentityOfFile, RenameReplacing, RemoveFile,    SyncDirectory,   ListFiles,
    TryLockFile,    UnlockFile,     SleepMilliseconds, ReplaceUserFile, TemporaryPrefixFor,
    ProcessAlive,
};

}  // namespace korva
