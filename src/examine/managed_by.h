// SPDX-License-Identifier: MIT
// The reverse lookup: every callsign whose routes name one manager, found
// in one walk over the index of an opened pair.
//
// Each entry's line is made as a lookup shows it and read by the route
// decoder only when it holds the manager's callsign at all, so that a
// list of a million callsigns is walked in well under a second. A route
// counts when the decoder gives it that manager: a `via` route (the
// station's cards go to the manager) or a `not-via` one (the list says the
// manager is not the route); both are given, told apart by their kind.
#ifndef KORVA_INSPECT_MANAGED_BY_H_
#define KORVA_INSPECT_MANAGED_BY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "examine/answer_routes.h"
#include "examine/pair_reading.h"

namespace korva {
namespace inspect {

struct ManagedCallsign {
  std::string callsign;  // as a lookup asks for it
  DecodedRoute route;    // the route that names the manager
  std::string line;      // the route's line as the answer shows it
};

struct ManagedBy {
  std::vector<ManagedCallsign> callsigns;  // in index order
  std::int64_t entries = 0;                // index entries walked
};

// Walks the `entries` index entries of `pair` for routes naming `manager`
// (a callsign, compared in upper case). `progress`, when given, is
// called now and then with the entries walked so far.
void FindManagedCallsigns(ReadablePair& pair, const std::string& manager, ManagedBy& found,
                          void (*progress)(std::int64_t walked, void* context) = nullptr,
                          void* context = nullptr);

}  // namespace inspect
}  // namespace korva

#endif  // KORVA_INSPECT_MANAGED_BY_H_
