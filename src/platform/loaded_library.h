// SPDX-License-Identifier: MIT
// The library a program loads at run time, as a host program loads it: a
// small service of the system seam for the korva tool, which reaches the
// five exports this way (`lookup --exports`, `find`'s KvFindPath, the
// library's version) and links the core for everything else. It reads no
// data file and has nothing a test would stand in for, so it is a
// linked-in function of each backend (posix/, win32/) rather than an entry
// of a table.
#ifndef KORVA_PLATFORM_LOADED_LIBRARY_H_
#define KORVA_PLATFORM_LOADED_LIBRARY_H_

#include <string>

namespace korva {

// Loads the library file `name` with the system's own search (natively
// LD_LIBRARY_PATH, the program's RUNPATH and the loader's cache; on
// Windows the program's own directory first). The library stays loaded
// for the life of the process. Returns nullptr and the system's reason in
// `reason` when it cannot be loaded.
void* LoadLibraryFile(const char* name, std::string& reason);

// The address of the export `name` of a library LoadLibraryFile gave, or
// nullptr when it has none.
void* LibraryExport(void* library, const char* name);

// The file of the loaded library that holds `inside` (the address of one
// of its exports), and its file version ("2.0.0.0" from a DLL's version resource, "2.0.0" from a
// shared library's file name). False when it cannot be told; `file` may
// still have been found.
bool LoadedLibraryVersion(const void* inside, std::string& file, std::string& version);

}  // namespace korva

#endif  // KORVA_PLATFORM_LOADED_LIBRARY_H_
