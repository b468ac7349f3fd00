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

HANDLE HandleOf(OpenedFile file) { return reinterpret_cast<HANDLE>(file); }
OpenedFile Opened(HANDLE file) { return reinterpret_cast<OpenedFile>(file); }

// The system's text for the last error, which stays the last error for a
// caller that reports it itself.
std::string LastReason() {
  const DWORD code = GetLastError();
  std::string reason = SystemReason(code);
  SetLastError(code);
  return reason;
}

// An existing regular file opened for reading, shared.
FileResult OpenFileToRead(const std::string& path, OpenedFile& opened, std::int64_t& size,
                          std::string& reason) {
  opened = kNotOpened;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(reason);
  LARGE_INTEGER length;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length)) {
    CloseHandle(file);
    reason = "not a regular file";
    return FileResult::kFailed;
  }
  size = length.QuadPart;
  opened = Opened(file);
  return FileResult::kDone;
}

FileResult OpenInputToRead(const std::string& path, OpenedFile& opened, std::int64_t& size,
                           std::string& reason) {
  opened = kNotOpened;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const FileResult result = Fail(reason);
    return result == FileResult::kAbsent ? result : FileResult::kFailed;
  }
  LARGE_INTEGER length;
  size = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length) ? length.QuadPart
                                                                             : -1;
  opened = Opened(file);
  return FileResult::kDone;
}

FileResult CreateFileToWrite(const std::string& path, OpenedFile& opened, std::string& reason) {
  opened = kNotOpened;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const FileResult result = Fail(reason);
    return result == FileResult::kBusy ? FileResult::kFailed : result;
  }
  opened = Opened(file);
  return FileResult::kDone;
}

// At most 1 GiB a call, which a DWORD holds.
const std::size_t kLargestPart = std::size_t{1} << 30;

bool ReadSome(OpenedFile file, char* into, std::size_t count, std::size_t& got,
              std::string& reason) {
  got = 0;
  DWORD part = 0;
  const DWORD asked = static_cast<DWORD>(count > kLargestPart ? kLargestPart : count);
  if (ReadFile(HandleOf(file), into, asked, &part, nullptr)) {
    got = part;
    return true;
  }
  // A pipe whose writer has gone reports the end as a broken pipe.
  if (GetLastError() == ERROR_BROKEN_PIPE) return true;
  reason = LastReason();
  return false;
}

bool WriteSome(OpenedFile file, const char* data, std::size_t size, std::size_t& put,
               std::string& reason) {
  put = 0;
  DWORD wrote = 0;
  const DWORD part = static_cast<DWORD>(size > kLargestPart ? kLargestPart : size);
  if (!WriteFile(HandleOf(file), data, part, &wrote, nullptr) || wrote == 0) {
    reason = LastReason();
    return false;
  }
  put = wrote;
  return true;
}

bool FlushFile(OpenedFile file, std::string& reason) {
  if (FlushFileBuffers(HandleOf(file))) return true;
  reason = LastReason();
  return false;
}

bool CloseFile(OpenedFile file, std::string& reason) {
  if (CloseHandle(HandleOf(file))) return true;
  reason = LastReason();
  return false;
}

bool ReadsStandInLookupsWay() { return true; }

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

// Links followed (no FILE_FLAG_OPEN_REPARSE_POINT); a directory opens with
// backup semantics. No data access: no lookup's unshared open is disturbed.
bool IdentityOfPath(const std::string& path, FileIdentity& identity) {
  HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool ok = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!ok) return false;
  identity.volume = information.dwVolumeSerialNumber;
  identity.number = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                    information.nFileIndexLow;
  identity.changed = 0;
  return true;
}

PathKind KindOfPath(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::kDirectory : PathKind::kFile;
}

FileResult MakeDirectory(const std::string& path, std::string& reason) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return FileResult::kDone;
  const FileResult result = Fail(reason);
  return result == FileResult::kAbsent ? result : FileResult::kFailed;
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

void WatchTemporary(const std::string& name) {
  static bool watching = false;
  if (name.empty()) {
    g_temporary[0] = '\0';
    if (watching) SetConsoleCtrlHandler(RemoveTemporaryOnStop, FALSE);
    watching = false;
    return;
  }
  lstrcpynA(g_temporary, name.c_str(), sizeof g_temporary);
  if (!watching) SetConsoleCtrlHandler(RemoveTemporaryOnStop, TRUE);
  watching = true;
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

// Every existing name is resolved, not only those marked as links: Wine
// shows a POSIX symbolic link as a plain file, and replacing the name
// would put a file in the link's place and remove the file it points to.
bool LookAtReplaced(const std::string& path, ReplacedFile& file, std::string& error) {
  file = ReplacedFile();
  file.path = path;
  file.target = path;
  DWORD attributes = GetFileAttributesA(path.c_str());
  file.exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (file.exists) {
    if (!FinalName(path, file.target, error)) return false;
    attributes = GetFileAttributesA(file.target.c_str());
  }
  if (file.exists && (attributes == INVALID_FILE_ATTRIBUTES ||
                      (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
    error = path + ": is not a regular file; nothing written";
    return false;
  }
  file.names = file.exists ? NamesOf(file.target) : 1;
  file.directory = DirectoryOf(file.target);
  return true;
}

bool CreateTemporaryBeside(const ReplacedFile& file, const std::string& prefix,
                           std::string& name, OpenedFile& temporary, std::string& reason) {
  HANDLE created = CreateTemporary(file.target, prefix, name);
  temporary = Opened(created);
  if (created != INVALID_HANDLE_VALUE) return true;
  reason = SystemReason(GetLastError());
  return false;
}

// ReplaceFileA keeps the old file's attributes and access rights.
void KeepAttributes(OpenedFile, const ReplacedFile&, std::string&) {}

// ReplaceFileA keeps the old file's attributes and access rights; where it
// cannot be used (some file systems), a plain replacing move.
bool PutInPlace(const std::string& temporary, const ReplacedFile& file, std::string& warning,
                std::string& reason) {
  const bool replaced =
      file.exists && ReplaceFileA(file.target.c_str(), temporary.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  if (!replaced && !MoveFileExA(temporary.c_str(), file.target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    reason = SystemReason(GetLastError());
    return false;
  }
  if (!replaced && file.exists)
    warning = file.path + ": replaced by a move; its attributes and access rights may not "
                          "have been kept";
  return true;
}

// GetFileAttributesA looks at the name itself: a link (a reparse point)
// is not followed.
PathKind KindOfName(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? PathKind::kMissing
                                                                        : PathKind::kOther;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::kOther;
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::kDirectory : PathKind::kFile;
}

bool ListDirectories(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  std::string pattern = directory.empty() ? std::string(".") : directory;
  if (pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
  pattern += '*';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::string name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && name != "." && name != "..")
      names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return true;
}

FileResult RemoveEmptyDirectory(const std::string& path, std::string& reason) {
  if (RemoveDirectoryA(path.c_str())) return FileResult::kDone;
  return Fail(reason);
}

// Without MOVEFILE_REPLACE_EXISTING an existing `to` is refused
// (ERROR_ALREADY_EXISTS), a directory's name included.
FileResult RenameToNewName(const std::string& from, const std::string& to,
                           std::string& reason) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return FileResult::kDone;
  const FileResult result = Fail(reason);
  return result == FileResult::kAbsent && KindOfName(from) != PathKind::kMissing
             ? FileResult::kFailed
             : result;
}

// A duplicate of the standard input handle; ReadFile reads its bytes as
// they are, whatever mode the C library's stdin is in.
FileResult OpenStandardInput(OpenedFile& opened, std::string& reason) {
  opened = kNotOpened;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    reason = "the process has no standard input";
    return FileResult::kFailed;
  }
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    reason = LastReason();
    return FileResult::kFailed;
  }
  opened = Opened(copy);
  return FileResult::kDone;
}

}  // namespace

// In the order of file_system.h.
const FileSystem kNativeFileSystem = {
    OpenFileToRead,     OpenInputToRead,    CreateFileToWrite, ReadSome,
    WriteSome,          FlushFile,          CloseFile,         ReadsStandInLookupsWay,
    StampOfFile,        IdentityOfFile,     IdentityOfPath,    KindOfPath,
    MakeDirectory,      RenameReplacing,    RemoveFile,        SyncDirectory,
    ListFiles,          TryLockFile,        UnlockFile,        SleepMilliseconds,
    LookAtReplaced,     CreateTemporaryBeside, WatchTemporary, KeepAttributes,
    PutInPlace,         TemporaryPrefixFor, ProcessAlive,      KindOfName,
    ListDirectories,    RemoveEmptyDirectory, RenameToNewName, OpenStandardInput,
};

}  // namespace korva
