// SPDX-License-Identifier: MIT
// The loaded binding: the library loaded at run time and every export
// resolved by name, as a logging program does (LoadLibraryA and
// GetProcAddress on Windows, calling through stdcall pointers; dlopen and
// dlsym natively), through the system seam's loaded library. The loader
// looks in the program's own directory first on Windows, which is where
// the build puts the DLL beside every program; natively it follows
// LD_LIBRARY_PATH, the program's RUNPATH and the loader's cache.
// KORVA_LIBRARY_FILE is the file the build makes: KORVA32.DLL, KORVA64.DLL
// or libkorva.so.2 (the shared library's SONAME).
#include <string>

#include "platform/loaded_library.h"
#include "tools/binding/library_binding.h"

namespace korva {
namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function*& out, std::string& error) {
  void* address = LibraryExport(library, name);
  if (!address) {
    error = std::string(KORVA_LIBRARY_FILE ": the export ") + name + " is missing";
    return false;
  }
  out = reinterpret_cast<Function*>(address);
  return true;
}

bool Load(LibraryBinding& binding, std::string& error) {
  std::string reason;
  void* library = LoadLibraryFile(KORVA_LIBRARY_FILE, reason);
  if (!library) {
    error = KORVA_LIBRARY_FILE ": cannot be loaded (" + reason + ")";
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
