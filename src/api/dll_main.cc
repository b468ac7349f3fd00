// SPDX-License-Identifier: MIT
// The loader's entry routine of KORVA32.DLL.
//
// The C runtime's own entry routine runs first (it constructs the
// library-wide state), then calls this one, which answers the loader with
// what LIBMAIN answers.
#include <windows.h>

#include "api/korva.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason,
                               LPVOID reserved) {
  return LIBMAIN(instance, static_cast<int32_t>(reason), reserved) != 0;
}
