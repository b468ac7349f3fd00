// SPDX-License-Identifier: MIT
#include "examine/overlay_access.h"

#include "platform/platform.h"

namespace korva {
namespace inspect {

// Builds the overlay's name from the catalogue's issue number and returns an empty source when the
// file does not open.
OverlaySource OpenOverlayForReaders(const std::string& dir,
                                    const CatalogueValues& values) {
  const FileHandle file =
      Os().OpenExistingExclusive(dir + OverlayFileName(values.IssueNumber));
  if (file == kNoFile) return OverlaySource();
  return FileSource(file);
}

}  // namespace inspect
}  // namespace korva
