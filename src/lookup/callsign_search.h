// SPDX-License-Identifier: MIT
#ifndef KORVA_LOOKUP_CALLSIGN_SEARCH_H_
#define KORVA_LOOKUP_CALLSIGN_SEARCH_H_

#include <cstdint>
#include <string>
#include <vector>

#include "data/overlay_reader.h"

namespace korva {

// The keys of the entries the first probes of every search read, kept in
// the order of the probes: node 1 is the first probe's entry, nodes 2n and
// 2n + 1 the entries probed after node n's when the callsign sorts before
// or after it. Which entry a node holds depends only on the way there, so
// a node is filled the first time a search reaches it and serves every
// search after; the probes, and so the answers, are the bisection's for
// any index, in order or not. Those entries lie far apart in the index, a
// page or more each; here the first `levels` probes share a few cache
// lines, and each holds its key decoded into a value compared with two
// word comparisons (KeyValue). Only for an overlay read in place that
// nothing changes under the reader (a list of the handle interface keeps
// one for its mapped overlay).
struct ProbeNode {
  std::uint64_t high = 0;   // key bytes 0 to 7, the first the most significant
  std::uint64_t low = 0;    // key bytes 8 to 15, zero past the key's end
  std::uint32_t length = 0; // the key's length + 1 (at most 17); 0 until filled
  std::int32_t probe = 0;   // the entry's number
};
struct ProbeCache {
  int levels = -1;                // nodes 1 to 2^levels - 1; -1 until first used
  std::vector<ProbeNode> nodes;
};

// Bisects index entries 19 to EntryCount + 18 for `Call`. Found: EntryNo is
// the entry and Key its key, with ">" in front for a text-block entry. Not
// found: EntryNo 0, Key "".
void FindIndexEntry(const OpenedOverlay& overlay, ReadBuffers& buffers,
                    const std::string& Call,
                    std::int32_t& EntryNo, std::string& Key);

// The same search, its first probes read from `cache` where the overlay
// is read in place (a null cache reads them as above). The probes, the
// result and the buffers are the search's without it.
void FindIndexEntry(const OpenedOverlay& overlay, ReadBuffers& buffers,
                    const std::string& Call, std::int32_t& EntryNo, std::string& Key,
                    ProbeCache* cache);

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
