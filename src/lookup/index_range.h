// SPDX-License-Identifier: MIT
// Where the overlay's index lies, shared by the search and the route text.
#ifndef KORVA_LOOKUP_INDEX_RANGE_H_
#define KORVA_LOOKUP_INDEX_RANGE_H_

#include <algorithm>
#include <cstdint>
#include <limits>

#include "data/overlay_reader.h"
#include "format/overlay_layout.h"

namespace korva {

// The number of the last index entry, EntryCount + 18, computed in 64 bits.
// Entry numbers are 32-bit, so for the largest counts the index is taken to
// end at the largest number an entry can have (an overlay that long would
// be some 28 GB).
inline std::int64_t LastIndexEntry(const OpenedOverlay& overlay) {
  return std::min<std::int64_t>(std::int64_t{overlay.EntryCount} + kFirstIndexEntry - 1,
                                std::numeric_limits<std::int32_t>::max());
}

}  // namespace korva

#endif  // KORVA_LOOKUP_INDEX_RANGE_H_
