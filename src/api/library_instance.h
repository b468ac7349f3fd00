// SPDX-License-Identifier: MIT
// The library's one state, made when the library is loaded into a process
// and handed down by the exports.
#ifndef KORVA_API_LIBRARY_INSTANCE_H_
#define KORVA_API_LIBRARY_INSTANCE_H_

#include "data/library_state.h"

namespace korva {

// The one instance.
extern LibraryState Library;

// Puts the state back to its values at load time. The loader's fresh copy
// already has them; tests use this to start from a newly loaded library.
void ResetLibraryState();

}  // namespace korva

#endif  // KORVA_API_LIBRARY_INSTANCE_H_
