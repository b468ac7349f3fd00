// SPDX-License-Identifier: MIT
// The library's file and its version on Windows: the DLL the binding
// loaded, and the file version of its version resource.
#include <windows.h>

#include <string>
#include <vector>

#include "api/korva.h"
#include "tools/korva/library_version.h"

namespace korva {
namespace tool {

bool LibraryFileVersion(std::string& file, std::string& version) {
  HMODULE library = GetModuleHandleA(KORVA_DLL_NAME);
  if (library == nullptr) return false;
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

}  // namespace tool
}  // namespace korva
