// SPDX-License-Identifier: MIT
// Which library the tool runs with, for korva --version.
#ifndef KORVA_TOOLS_KORVA_LIBRARY_VERSION_H_
#define KORVA_TOOLS_KORVA_LIBRARY_VERSION_H_

#include <string>

namespace korva {
namespace tool {

// The library's file as loaded (the DLL, or the shared library natively)
// and its file version ("2.0.0.0" from the DLL's version resource, "2.0.0"
// from the shared library's file name). False when it cannot be told.
// Call after the library is bound.
bool LibraryFileVersion(std::string& file, std::string& version);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_LIBRARY_VERSION_H_
