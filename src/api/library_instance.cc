// SPDX-License-Identifier: MIT
#include "api/library_instance.h"

namespace korva {

LibraryState Library;

void ResetLibraryState() { Library = LibraryState(); }

}  // namespace korva
