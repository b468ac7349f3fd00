/*
 * Defines the process-wide state; a reset assigns a default-built one over every field, record
 * buffers included.
 */
#include "api/library_state.h"

namespace korva {

LibraryState Library;

void ResetLibraryState() { Library = LibraryState(); }

}  // namespace korva
