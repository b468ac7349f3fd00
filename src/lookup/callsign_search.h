#ifndef KORVA_LOOKUP_CALLSIGN_SEARCH_H_
#define KORVA_LOOKUP_CALLSIGN_SEARCH_H_

#include <cstdint>
#include <string>

#include "data/overlay_reader.h"

namespace korva {

// Bisects index entries 19 to EntryCount + 18 for `Call`. Found: EntryNo is
// the entry and Key its key, with ">" in front for a text-block entry. Not
// found: EntryNo 0, Key "".
void FindIndexEntry(OverlayReader& overlay, const std::string& Call,
                    std::int32_t& EntryNo, std::string& Key);

// The probe the search makes between the exclusive bounds `low` and
// `high` (their sum at least 37): the middle, a half going to the even
// neighbour. The packer lays its index out along these probes.
std::int64_t EvenMidpoint(std::int64_t low, std::int64_t high);

}  // namespace korva

#endif  // KORVA_LOOKUP_CALLSIGN_SEARCH_H_
