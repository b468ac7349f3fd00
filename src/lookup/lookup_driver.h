#ifndef KORVA_LOOKUP_LOOKUP_DRIVER_H_
#define KORVA_LOOKUP_LOOKUP_DRIVER_H_

#include <cstdint>

#include "data/library_state.h"

namespace korva {

// The lookup's error results; the C interface publishes the same numbers
// as KvErrNoDatabase, KvErrBadOverlay and KvErrNoCallsign.
const std::int32_t kErrNoDatabase = 301;
const std::int32_t kErrBadOverlay = 302;
const std::int32_t kErrNoCallsign = 303;

// The answer's first line: this, the issue number, ", " and the label.
extern const char kAnswerTitle[];

// The body of KvFindMgr: one lookup from callsign to answer text.
std::int32_t LookUpCallsign(LibraryState& state, const char* Callsign,
                            char* Answer);

// The body of KvFindFull.
std::int32_t LookUpCallsignFull(LibraryState& state, const char* Callsign,
                                char* Answer);

}  // namespace korva

#endif  // KORVA_LOOKUP_LOOKUP_DRIVER_H_
