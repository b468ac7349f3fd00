// SPDX-License-Identifier: MIT
#include "lookup/callsign_search.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "data/overlay_reader.h"
#include "format/index_entry.h"
#include "lookup/index_range.h"

namespace korva {

// Bisection over the exclusive bounds 18 and EntryCount + 19. Each probe is
// clamped into the index and read; the search ends on an equal key or when
// a probe repeats the one before it, which happens once neither bound
// moves, so it ends for any keys, ordered or not. The bounds are 64-bit:
// EntryCount + 19 does not fit 32 bits for the largest counts. A probe
// compares Call with the entry's packed key and builds no text; the marker
// is decoded once, for the entry read last, into LastMarker.
void FindIndexEntry(const OpenedOverlay& overlay, ReadBuffers& buffers,
                    const std::string& Call,
                    std::int32_t& EntryNo, std::string& Key) {
  EntryNo = 0;
  Key.clear();
  if (overlay.EntryCount < 1) return;

  const std::int64_t last = LastIndexEntry(overlay);
  std::int64_t low = kFirstIndexEntry - 1;
  std::int64_t high = std::int64_t{overlay.EntryCount} + kFirstIndexEntry;
  std::int64_t previous = 0;
  for (;;) {
    std::int64_t probe = EvenMidpoint(low, high);
    probe = std::max<std::int64_t>(probe, kFirstIndexEntry);
    probe = std::min(probe, last);
    const std::int32_t entry = static_cast<std::int32_t>(probe);
    int order = 0;
    CompareWithIndexEntry(overlay, buffers, entry, Call, order);
    if (order == 0) {
      DecodeEntryMarker(buffers.EntryBuf, overlay.CharBase, buffers.LastMarker);
      buffers.FoundInEntryBuf = entry;
      EntryNo = entry;
      if (MarkerIs(buffers.LastMarker, kMarkerText)) Key.assign(1, kMarkerText);
      Key += Call;
      return;
    }
    if (probe == previous) {
      DecodeEntryMarker(buffers.EntryBuf, overlay.CharBase, buffers.LastMarker);
      return;
    }
    previous = probe;
    if (order > 0)
      low = probe;
    else
      high = probe;
  }
}

}  // namespace korva
