// The Windows host: KORVA32.DLL loaded at run time, as a logging program
// loads it. The loader looks in the program's own directory first, which
// is where the build puts the DLL beside korva.exe.
#include <windows.h>

#include "api/korva.h"
#include "tools/korva/library_host.h"

namespace korva {
namespace tool {
namespace {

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

bool Load(KorvaExports& exports, std::string& error) {
  HMODULE library = LoadLibraryA(KORVA_DLL_NAME);
  if (!library) {
    error = KORVA_DLL_NAME ": cannot be loaded (Windows error " +
            std::to_string(static_cast<unsigned long>(GetLastError())) +
            "); it belongs in the directory of korva.exe";
    return false;
  }
  return Resolve(library, "KvFindFull", exports.KvFindFull, error) &&
         Resolve(library, "KvFindMgr", exports.KvFindMgr, error) &&
         Resolve(library, "KvFindPath", exports.KvFindPath, error) &&
         Resolve(library, "KvSetPath", exports.KvSetPath, error);
}

}  // namespace

const KorvaExports* LoadKorva(std::string& error) {
  static KorvaExports exports;
  static std::string load_error;
  static const bool loaded = Load(exports, load_error);
  if (!loaded) {
    error = load_error;
    return nullptr;
  }
  return &exports;
}

}  // namespace tool
}  // namespace korva
