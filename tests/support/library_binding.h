// SPDX-License-Identifier: MIT
// The five exports as a host program reaches them, for the tests: the
// binding the tool and the benchmark use too, so that a test written
// against it checks the DLL itself under Wine.
#ifndef KORVA_TESTS_SUPPORT_LIBRARY_BINDING_H_
#define KORVA_TESTS_SUPPORT_LIBRARY_BINDING_H_

#include "tools/binding/library_binding.h"

namespace korva {
namespace testing {

// The library, bound once per process; ends the test program with the
// binding's message when it cannot be loaded or an export is missing.
const LibraryBinding& Korva();

}  // namespace testing
}  // namespace korva

#endif  // KORVA_TESTS_SUPPORT_LIBRARY_BINDING_H_
