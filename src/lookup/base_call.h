// SPDX-License-Identifier: MIT
// The base call of a portable or prefixed callsign: the part that is a
// full callsign, for a callsign with '/' that has no entry of its own.
#ifndef KORVA_LOOKUP_BASE_CALL_H_
#define KORVA_LOOKUP_BASE_CALL_H_

#include <string>
#include <vector>

namespace korva {

// The parts of `callsign` (as looked up: trimmed, upper-cased) between
// strokes that have the shape of a full callsign (LooksLikeCallsign), in
// the order to try them: the longest first; of two as long, the later one
// first, since a prefix for the country operated from is written in front
// (OZ/DD5PX, VP2E/W1AW). Nothing for a callsign without '/':
//   OZ/DD5PX  -> DD5PX        K1ABC/P   -> K1ABC      K1ABC/4 -> K1ABC
//   VP2E/W1AW -> W1AW, then VP2E                KH6/K1ABC -> K1ABC
std::vector<std::string> BaseCallCandidates(const std::string& callsign);

}  // namespace korva

#endif  // KORVA_LOOKUP_BASE_CALL_H_
