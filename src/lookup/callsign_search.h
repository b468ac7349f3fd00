// SPDX-License-Identifier: MIT
#ifndef KORVA_LOOKUP_CALLSIGN_SEARCH_H_
#define KORVA_LOOKUP_CALLSIGN_SEARCH_H_

#include <cstdint>
#include <string>

#include "data/overlay_reader.h"

namespace korva {

// Bisects index entries 19 to EntryCount + 18 for `Call`. Found: EntryNo is
// the entry and Key its key, with ">" in front for a text-block entry. Not
// found: EntryNo 0, Key "".
void FindIndexEntry(const OpenedOverlay& overlay, ReadBuffers& buffers,
                    const std::string& Call,
                    std::int32_t& EntryNo, std::string& Key);

// The probe the search makes between the exclusive bounds `low` and
// `high` (their sum at least 37): the middle, a half going to the even
// neighbour. The packer lays its index out along these probes. With four
// entries (bounds 18 and 23) the first probe is 20, not 21: a midpoint
// that always rounds one way probes other entries, and hosts' read counts
// were measured with this one. Inline: the search makes one per probe.
inline std::int64_t EvenMidpoint(std::int64_t low, std::int64_t high) {
  const std::int64_t sum = low + high;  // at least 37: never negative
  if (sum % 2 == 0) return sum / 2;
  return sum % 4 == 1 ? (sum - 1) / 2 : (sum + 1) / 2;
}

}  // namespace korva

#endif  // KORVA_LOOKUP_CALLSIGN_SEARCH_H_
