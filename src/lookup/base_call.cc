// SPDX-License-Identifier: MIT
#include "lookup/base_call.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lookup/route_decoding.h"

namespace korva {

// Splits the callsign at its strokes, filters the parts by shape, then ranks them and drops
// repeats.
std::vector<std::string> BaseCallCandidates(const std::string& callsign) {
  std::vector<std::string> parts;
  if (callsign.find('/') == std::string::npos) return parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t stroke = callsign.find('/', start);
    // After a trailing stroke, start equals the callsign's size, which substr accepts, giving an
    // empty last part.
    const std::string part = callsign.substr(start, stroke == std::string::npos
                                                        ? std::string::npos
                                                        : stroke - start);
    if (LooksLikeCallsign(part) && part.find('/') == std::string::npos) parts.push_back(part);
    if (stroke == std::string::npos) break;
    start = stroke + 1;
  }
  // Longest first; of equal length the later part first.
  std::reverse(parts.begin(), parts.end());
  // The sort must be stable, or parts of equal length could lose the reversed order.
  std::stable_sort(parts.begin(), parts.end(), [](const std::string& a, const std::string& b) {
    return a.size() > b.size();
  });
  std::vector<std::string> once;
  // Equal parts need not be neighbours: K1ABC/W1XYZ/K1ABC leaves K1ABC, W1XYZ, K1ABC, of which the
  // first two stay.
  for (const std::string& part : parts)
    if (std::find(once.begin(), once.end(), part) == once.end()) once.push_back(part);
  return once;
}

}  // namespace korva
