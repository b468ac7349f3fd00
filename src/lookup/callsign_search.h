#ifndef KORVA_LOOKUP_CALLSIGN_SEARCH_H_
#define KORVA_LOOKUP_CALLSIGN_SEARCH_H_

#include <cstdint>
#include <string>

namespace korva {

// Bisects index entries 19 to EntryCount + 18 for `Call`. Found: EntryNo is
// the entry and Key its key, with ">" in front for a text-block entry. Not
// found: EntryNo 0, Key "".
void FindIndexEntry(const std::string& Call, std::int32_t& EntryNo,
                    std::string& Key);

}  // namespace korva

#endif  // KORVA_LOOKUP_CALLSIGN_SEARCH_H_
