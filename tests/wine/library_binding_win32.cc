// The binding of the Windows build: KORVA32.DLL loaded with LoadLibraryA
// and every export resolved by name, as a logging program does. The DLL is
// found next to the test program (all programs of the build share one
// output directory).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "api/korva.h"
#include "tests/support/library_binding.h"

namespace korva {
namespace testing {
namespace {

template <typename Function>
void Resolve(HMODULE library, const char* name, Function*& out) {
  FARPROC address = GetProcAddress(library, name);
  if (!address) {
    std::fprintf(stderr, KORVA_DLL_NAME ": export %s not found\n", name);
    std::exit(2);
  }
  out = reinterpret_cast<Function*>(reinterpret_cast<void*>(address));
}

LibraryBinding Load() {
  HMODULE library = LoadLibraryA(KORVA_DLL_NAME);
  if (!library) {
    std::fprintf(stderr, KORVA_DLL_NAME ": LoadLibraryA failed (error %lu)\n",
                 static_cast<unsigned long>(GetLastError()));
    std::exit(2);
  }
  LibraryBinding binding;
  Resolve(library, "KvFindFull", binding.KvFindFull);
  Resolve(library, "KvFindMgr", binding.KvFindMgr);
  Resolve(library, "KvFindPath", binding.KvFindPath);
  Resolve(library, "KvSetPath", binding.KvSetPath);
  Resolve(library, "LIBMAIN", binding.LIBMAIN);
  return binding;
}

}  // namespace

const LibraryBinding& Korva() {
  static const LibraryBinding binding = Load();
  return binding;
}

}  // namespace testing
}  // namespace korva
