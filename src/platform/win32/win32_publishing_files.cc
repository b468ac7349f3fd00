// SPDX-License-Identifier: MIT
// The publisher's file operations on Windows, kernel32 only. A lookup
// holds the catalogue and the overlay open without sharing for a moment;
// while it does, a rename over the file or its removal is refused with a
// sharing violation or an access denial, reported as kBusy.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/publishing_files.h"

namespace korva {
namespace publish {
namespace {

std::string SystemReason(DWORD code) {
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == '.'))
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

}  // namespace

FileResult WriteNewFile(const std::string& path, const std::string& bytes,
                        std::string& reason) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    FileResult result = Fail(reason);
    return result == FileResult::kBusy ? FileResult::kFailed : result;
  }
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD want = static_cast<DWORD>(bytes.size() - done > 0x10000000u ? 0x10000000u
                                                                      : bytes.size() - done);
    DWORD put = 0;
    if (!WriteFile(file, bytes.data() + done, want, &put, nullptr) || put == 0) {
      ok = false;
      reason = SystemReason(GetLastError());
    }
    done += put;
  }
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

FileResult ReadWholeFile(const std::string& path, std::string& bytes,
                         std::string& reason) {
  bytes.clear();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(reason);
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
      reason = SystemReason(GetLastError());
      CloseHandle(file);
      return FileResult::kFailed;
    }
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  CloseHandle(file);
  return FileResult::kDone;
}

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

// The rename is asked of the system directly (ntdll's
// NtSetInformationFile, FileRenameInformation) on a handle of the source
// alone. MoveFileEx does more under Wine: it opens the destination
// without sharing to see whether it exists, and a lookup that opens the
// catalogue at that moment is refused. The only handle here is the
// source's, closed at once; while it is open the file it renames is held
// too, the shortest time a rename allows.
namespace {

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

}  // namespace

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
  std::string pattern = (directory.empty() ? std::string(".") : directory) + "/*";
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
FileResult TryLockFile(const std::string& path, FileLock& lock,
                       std::string& reason) {
  lock = kNoLock;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    FileResult result = Fail(reason);
    return result == FileResult::kAbsent ? FileResult::kFailed : result;
  }
  lock = reinterpret_cast<FileLock>(file);
  return FileResult::kDone;
}

void UnlockFile(const std::string&, FileLock lock) {
  if (lock != kNoLock) CloseHandle(reinterpret_cast<HANDLE>(lock));
}

void SleepMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace publish
}  // namespace korva
