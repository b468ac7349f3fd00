// SPDX-License-Identifier: MIT
// The Windows binding: the DLL loaded at run time, as a logging program
// loads it. The loader looks in the program's own directory first, which is
// where the build puts the DLL beside every program.
#include <windows.h>

#include "tools/binding/library_binding.h"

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

template <typename Function>
bool Resolve(HMODULE library, const char* name, Function*& out,
             std::string& error) {
  FARPROC address = GetProcAddress(library, name);
  if (!address) {
    error = std::string(KORVA_DLL_NAME ": the export ") + name + " is missing";
    return false;
  }
  out = reinterpret_cast<Function*>(reinterpret_cast<void*>(address));
  return true;
}

bool Load(LibraryBinding& binding, std::string& error) {
  HMODULE library = LoadLibraryA(KORVA_DLL_NAME);
  if (!library) {
    // Taken before anything else can call the system and change it.
    const unsigned long code = static_cast<unsigned long>(GetLastError());
    error = KORVA_DLL_NAME ": cannot be loaded (Windows error " + std::to_string(code) +
            "); it belongs in the directory of " + ProgramFileName();
    return false;
  }
  return Resolve(library, "KvFindFull", binding.KvFindFull, error) &&
         Resolve(library, "KvFindMgr", binding.KvFindMgr, error) &&
         Resolve(library, "KvFindPath", binding.KvFindPath, error) &&
         Resolve(library, "KvSetPath", binding.KvSetPath, error) &&
         Resolve(library, "LIBMAIN", binding.LIBMAIN, error);
}

}  // namespace

const LibraryBinding* BindLibrary(std::string& error) {
  static LibraryBinding binding = {};
  static std::string load_error;
  static const bool loaded = Load(binding, load_error);
  if (!loaded) {
    error = load_error;
    return nullptr;
  }
  return &binding;
}

}  // namespace korva
