// SPDX-License-Identifier: MIT
// Which library file a program runs with, and that file's version: a small
// service of the system seam for the korva tool's --version. It reads no
// data file and has nothing a test would stand in for, so it is a linked-in
// function of each backend (posix/, win32/) rather than an entry of a table.
#ifndef KORVA_PLATFORM_LOADED_LIBRARY_H_
#define KORVA_PLATFORM_LOADED_LIBRARY_H_

#include <string>

namespace korva {

// The file of the loaded library that holds `inside` (the address of one
// of its exports), and its file version ("2.0.0.0" from a DLL's version resource, "2.0.0" from a
// shared library's file name). False when it cannot be told; `file` may
// still have been found.
bool LoadedLibraryVersion(const void* inside, std::string& file, std::string& version);

}  // namespace korva

#endif  // KORVA_PLATFORM_LOADED_LIBRARY_H_
