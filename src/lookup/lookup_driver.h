#ifndef KORVA_LOOKUP_LOOKUP_DRIVER_H_
#define KORVA_LOOKUP_LOOKUP_DRIVER_H_

#include <cstdint>

namespace korva {

// The body of KvFindMgr: one lookup from callsign to answer text.
std::int32_t LookUpCallsign(const char* Callsign, char* Answer);

// The body of KvFindFull.
std::int32_t LookUpCallsignFull(const char* Callsign, char* Answer);

}  // namespace korva

#endif  // KORVA_LOOKUP_LOOKUP_DRIVER_H_
