// SPDX-License-Identifier: MIT
#ifndef KORVA_LOCATION_PATH_SETTING_H_
#define KORVA_LOCATION_PATH_SETTING_H_

#include <cstdint>
#include <string>

#include "data/library_state.h"

namespace korva {

// The body of KvSetPath: sets DatabaseDir and tests its catalogue.
std::int32_t SetDatabasePath(LibraryState& state, const char* Path);

// The directory form DatabaseDir keeps: `argument` without its blanks at
// both ends, with a backslash appended unless it ends in one, and a
// relative text made absolute against the current directory of the call;
// empty when nothing is left.
std::string DatabaseDirOf(const std::string& argument);

// PathText up to and including its last backslash; empty without one.
std::string DirectoryPart(const std::string& PathText);

// The full path of the host process's executable, or empty.
std::string HostProgramPath();

}  // namespace korva

#endif  // KORVA_LOCATION_PATH_SETTING_H_
