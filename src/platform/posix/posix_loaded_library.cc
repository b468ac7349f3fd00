// SPDX-License-Identifier: MIT
// The library loaded at run time, natively: dlopen and dlsym, and the
// shared library's file and version found through the address of one of
// its exports.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "platform/loaded_library.h"

namespace korva {

void* LoadLibraryFile(const char* name, std::string& reason) {
  // Bound at once, as the loader binds a linked library: a missing symbol
  // is reported here, not at the first call.
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library) return library;
  const char* said = dlerror();
  reason = said ? said : "the loader gives no reason";
  // The loader's words begin with the name, which the caller's message
  // names already.
  const std::string prefix = std::string(name) + ": ";
  if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
  return nullptr;
}

void* LibraryExport(void* library, const char* name) {
  return library ? dlsym(library, name) : nullptr;
}

bool LoadedLibraryVersion(const void* inside, std::string& file, std::string& version) {
  Dl_info info;
  if (dladdr(inside, &info) == 0 || info.dli_fname == nullptr) return false;
  char resolved[PATH_MAX];
  file = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  // libkorva.so.MAJOR.MINOR.PATCH: the version is the file name's own.
  const std::size_t so = file.rfind(".so.");
  version = so == std::string::npos ? std::string() : file.substr(so + 4);
  return !version.empty();
}

}  // namespace korva
