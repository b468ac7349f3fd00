#ifndef KORVA_LOOKUP_LOOKUP_DRIVER_H_
#define KORVA_LOOKUP_LOOKUP_DRIVER_H_

#include <cstdint>

#include "data/library_state.h"

namespace korva {

// The body of KvFindMgr: one lookup from callsign to answer text.
std::int32_t LookUpCallsign(LibraryState& state, const char* Callsign,
                            char* Answer);

// The body of KvFindFull.
std::int32_t LookUpCallsignFull(LibraryState& state, const char* Callsign,
                                char* Answer);

}  // namespace korva

#endif  // KORVA_LOOKUP_LOOKUP_DRIVER_H_
