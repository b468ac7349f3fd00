// SPDX-License-Identifier: MIT
// The library loaded at run time on Windows: LoadLibraryA and
// GetProcAddress, as a logging program loads the DLL, and the DLL's file
// and the file version of its version resource.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/loaded_library.h"

namespace korva {
namespace {

// The file name of the running program ("korva.exe"), for the message that
// says where the DLL belongs.
std::string ProgramFileName() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string full(path, length < MAX_PATH ? length : MAX_PATH);
  const std::size_t cut = full.find_last_of("\\/");
  return cut == std::string::npos ? full : full.substr(cut + 1);
}

}  // namespace

void* LoadLibraryFile(const char* name, std::string& reason) {
  HMODULE library = LoadLibraryA(name);
  if (library) return reinterpret_cast<void*>(library);
  // Taken before anything else can call the system and change it.
  const unsigned long code = static_cast<unsigned long>(GetLastError());
  reason = "Windows error " + std::to_string(code) + "; it belongs in the directory of " +
           ProgramFileName();
  return nullptr;
}

void* LibraryExport(void* library, const char* name) {
  if (!library) return nullptr;
  FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(library), name);
  return reinterpret_cast<void*>(address);
}

bool LoadedLibraryVersion(const void* inside, std::string& file, std::string& version) {
  HMODULE library = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(inside), &library) ||
      library == nullptr)
    return false;
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(library, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  file.assign(path, length);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return false;
  std::vector<char> data(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  if (!GetFileVersionInfoA(path, 0, size, data.data()) ||
      !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &fixed_size) ||
      fixed == nullptr || fixed_size < sizeof *fixed)
    return false;
  version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
            std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
            std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
            std::to_string(LOWORD(fixed->dwFileVersionLS));
  return true;
}

}  // namespace korva
