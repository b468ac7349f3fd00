// SPDX-License-Identifier: MIT
// Opening a data directory's overlay for the library's readers, as
// `korva dump` and `korva check` look at it.
#ifndef KORVA_INSPECT_OVERLAY_ACCESS_H_
#define KORVA_INSPECT_OVERLAY_ACCESS_H_

#include <string>

#include "data/catalogue.h"
#include "data/overlay_opening.h"

namespace korva {
namespace inspect {

// Opens the overlay `values` name in `dir` (a directory text ending in a
// separator) for reading only. Unlike a lookup it never creates a missing
// overlay: the source's File is then kNoFile. The caller closes File.
OverlaySource OpenOverlayForReaders(const std::string& dir,
                                    const CatalogueValues& values);

}  // namespace inspect
}  // namespace korva

#endif  // KORVA_INSPECT_OVERLAY_ACCESS_H_
