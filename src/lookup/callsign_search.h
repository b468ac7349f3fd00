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
// An odd sum 4m + 1 gives 2m, an odd sum 4m + 3 gives 2m + 2: both are
// half the sum rounded down, and one more when its low two bits are 11.
inline std::int64_t EvenMidpoint(std::int64_t low, std::int64_t high) {
  const std::uint64_t sum = static_cast<std::uint64_t>(low + high);  // at least 37
  return static_cast<std::int64_t>((sum >> 1) + ((sum & 3) == 3 ? 1 : 0));
}

}  // namespace korva

#endif  // KORVA_LOOKUP_CALLSIGN_SEARCH_H_
