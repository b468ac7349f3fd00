// SPDX-License-Identifier: MIT
#include "tools/korva/overlay_access.h"

#include "platform/platform.h"

namespace korva {
namespace tool {

OverlaySource OpenOverlayForReaders(const std::string& dir,
                                    const CatalogueValues& values) {
  const FileHandle file =
      Os().OpenExistingExclusive(dir + OverlayFileName(values.IssueNumber));
  // A file that does not open gives a default-constructed OverlaySource and no message, so telling
  // the user is left to the caller.
  if (file == kNoFile) return OverlaySource();
  return FileSource(file);
}

}  // namespace tool
}  // namespace korva
