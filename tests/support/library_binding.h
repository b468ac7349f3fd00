// The five exports as a host program reaches them.
//
// Natively they are the functions of the linked shared library. In the
// Windows build the binding loads KORVA32.DLL with LoadLibrary and resolves
// every export with GetProcAddress, calling through stdcall pointers, like a
// logging program does; so a test written against this binding checks the
// DLL itself under Wine.
#ifndef KORVA_TESTS_SUPPORT_LIBRARY_BINDING_H_
#define KORVA_TESTS_SUPPORT_LIBRARY_BINDING_H_

#include <cstdint>

#include "api/korva.h"

namespace korva {
namespace testing {

struct LibraryBinding {
  std::int32_t(KORVA_CALL* KvFindFull)(const char* Callsign, char* Answer);
  std::int32_t(KORVA_CALL* KvFindMgr)(const char* Callsign, char* Answer);
  std::int32_t(KORVA_CALL* KvFindPath)(char* Directory);
  std::int32_t(KORVA_CALL* KvSetPath)(const char* Path);
  std::int32_t(KORVA_CALL* LIBMAIN)(void* Instance, std::int32_t Reason,
                                    void* Reserved);
};

// The library, loaded once per process; aborts the test program with a
// message when it cannot be loaded or an export is missing.
const LibraryBinding& Korva();

}  // namespace testing
}  // namespace korva

#endif  // KORVA_TESTS_SUPPORT_LIBRARY_BINDING_H_
