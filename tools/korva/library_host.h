// The five exports as the korva tool reaches them.
//
// The native tool links the shared library and takes the functions as they
// are. The Windows tool, korva.exe, loads KORVA32.DLL from its own
// directory with LoadLibraryA and resolves every export with
// GetProcAddress, calling through stdcall pointers: exactly what a logging
// program does, so that running korva.exe exercises the DLL a host gets.
#ifndef KORVA_TOOLS_KORVA_LIBRARY_HOST_H_
#define KORVA_TOOLS_KORVA_LIBRARY_HOST_H_

#include <cstdint>
#include <string>

#include "api/korva.h"

namespace korva {
namespace tool {

struct KorvaExports {
  std::int32_t(KORVA_CALL* KvFindFull)(const char* Callsign, char* Answer);
  std::int32_t(KORVA_CALL* KvFindMgr)(const char* Callsign, char* Answer);
  std::int32_t(KORVA_CALL* KvFindPath)(char* Directory);
  std::int32_t(KORVA_CALL* KvSetPath)(const char* Path);
};

// Loads the library once per process. Returns nullptr and fills `error`
// with a sentence naming the library and the problem when it cannot.
const KorvaExports* LoadKorva(std::string& error);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_LIBRARY_HOST_H_
