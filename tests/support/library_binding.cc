// SPDX-License-Identifier: MIT
#include "tests/support/library_binding.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace korva {
namespace testing {

// Ends the test program with status 2 when binding fails, after printing the text BindLibrary left
// in `error`, so callers need no null check.
const LibraryBinding& Korva() {
  std::string error;
  const LibraryBinding* binding = BindLibrary(error);
  if (!binding) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(2);
  }
  return *binding;
}

}  // namespace testing
}  // namespace korva
