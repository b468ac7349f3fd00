// SPDX-License-Identifier: MIT
// The linked binding: the exports of the linked shared library, called
// directly as a host on Linux does (the native tests and benchmark).
#include "tools/binding/library_binding.h"

namespace korva {

const LibraryBinding* BindLibrary(std::string& /*error*/) {
  static const LibraryBinding binding = {::KvFindFull, ::KvFindMgr, ::KvFindPath,
                                         ::KvSetPath, ::LIBMAIN};
  return &binding;
}

}  // namespace korva
