// SPDX-License-Identifier: MIT
#include "tools/korva/overlay_access.h"

#include "platform/platform.h"

namespace korva {
namespace tool {

std::int64_t OpenOverlayForReaders(const std::string& dir,
                                   const CatalogueValues& values,
                                   OverlayReader& overlay) {
  const FileHandle file =
      Os().OpenExistingExclusive(dir + OverlayFileName(values.IssueNumber));
  if (file == kNoFile) return -1;
  AttachOverlayFile(overlay, file);
  TakeCatalogueRegions(values, overlay);
  return overlay.Size;
}

}  // namespace tool
}  // namespace korva
