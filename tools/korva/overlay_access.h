// SPDX-License-Identifier: MIT
// Opening a data directory's overlay for the library's readers, as
// `korva dump` and `korva check` look at it.
#ifndef KORVA_TOOLS_KORVA_OVERLAY_ACCESS_H_
#define KORVA_TOOLS_KORVA_OVERLAY_ACCESS_H_

#include <cstdint>
#include <string>

#include "data/catalogue.h"
#include "data/overlay_reader.h"

namespace korva {
namespace tool {

// Opens the overlay `values` name in `dir` (a directory text ending in a
// separator) for reading only into `overlay`, with the catalogue's numbers
// where the readers look for them. Unlike a lookup it never creates a
// missing overlay. Returns the overlay's size, or -1 when it does not open.
// CloseOverlay(overlay) closes it.
std::int64_t OpenOverlayForReaders(const std::string& dir,
                                   const CatalogueValues& values,
                                   OverlayReader& overlay);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_OVERLAY_ACCESS_H_
