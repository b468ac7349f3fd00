// The binding of the native build: the exports of the linked shared
// library, called directly as a host on Linux does.
#include "tests/support/library_binding.h"

namespace korva {
namespace testing {

const LibraryBinding& Korva() {
  static const LibraryBinding binding = {::KvFindFull, ::KvFindMgr,
                                         ::KvFindPath, ::KvSetPath, ::LIBMAIN};
  return binding;
}

}  // namespace testing
}  // namespace korva
