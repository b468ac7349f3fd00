// SPDX-License-Identifier: MIT
// The library's file and its version, natively: the shared library found
// through the address of one of its exports.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "platform/loaded_library.h"

namespace korva {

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
