// The native host: the exports of the linked shared library.
#include "tools/korva/library_host.h"

namespace korva {
namespace tool {

const KorvaExports* LoadKorva(std::string& /*error*/) {
  static const KorvaExports exports = {KvFindFull, KvFindMgr, KvFindPath,
                                       KvSetPath};
  return &exports;
}

}  // namespace tool
}  // namespace korva
