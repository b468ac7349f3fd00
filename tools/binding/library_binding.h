// SPDX-License-Identifier: MIT
// The five exports as a host program reaches them, for the korva tool, the
// tests and the benchmark alike.
//
// The loaded binding (library_binding_loaded.cc) loads the library at run
// time and resolves every export by name: KORVA32.DLL (KORVA64.DLL in a
// 64-bit build) from the program's own directory with LoadLibraryA and
// GetProcAddress, calling through stdcall pointers, or natively
// libkorva.so.2 with dlopen and dlsym: exactly what a logging program does,
// so whatever runs through it exercises the library a host gets. The tool
// uses it in every build, the tests and the benchmark in the Windows
// builds. Natively the tests and the benchmark link the shared library
// instead (library_binding_native.cc), as a Linux host links it, and take
// its functions as they are.
#ifndef KORVA_TOOLS_BINDING_LIBRARY_BINDING_H_
#define KORVA_TOOLS_BINDING_LIBRARY_BINDING_H_

#include <cstdint>
#include <string>

#include "api/korva.h"

namespace korva {

struct LibraryBinding {
  std::int32_t(KORVA_CALL* KvFindFull)(const char* Callsign, char* Answer);
  std::int32_t(KORVA_CALL* KvFindMgr)(const char* Callsign, char* Answer);
  std::int32_t(KORVA_CALL* KvFindPath)(char* Directory);
  std::int32_t(KORVA_CALL* KvSetPath)(const char* Path);
  std::int32_t(KORVA_CALL* LIBMAIN)(void* Instance, std::int32_t Reason,
                                    void* Reserved);
};

// Binds the library once per process. Returns nullptr and fills `error`
// with a sentence naming the library and the problem when it cannot (the
// DLL cannot be loaded, or an export is missing); every later call gives
// the same answer.
const LibraryBinding* BindLibrary(std::string& error);

}  // namespace korva

#endif  // KORVA_TOOLS_BINDING_LIBRARY_BINDING_H_
