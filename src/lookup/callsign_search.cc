// SPDX-License-Identifier: MIT
#include "lookup/callsign_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "data/overlay_reader.h"
#include "format/index_entry.h"
#include "lookup/index_range.h"

namespace korva {

namespace {

// Whether every entry the search may probe, 19 to `last`, lies whole in
// the overlay's bytes: then the probes read the bytes in place, checked
// this once; otherwise (a file, or a catalogue counting more entries than
// the bytes hold) each probe is read as ReadOverlayAt reads it.
bool ProbesLieInBytes(const OpenedOverlay& overlay, std::int64_t last) {
  return overlay.Bytes != nullptr && kEntrySize * (last + 1) <= overlay.Size;
}

// The entry a probe compares with: in place, or read into EntryBuf.
const std::uint8_t* ProbedEntry(const OpenedOverlay& overlay, ReadBuffers& buffers,
                                bool in_place, std::int64_t probe) {
  if (in_place) return overlay.Bytes + kEntrySize * probe;
  ReadIndexEntryBytes(overlay, buffers, static_cast<std::int32_t>(probe));
  return buffers.EntryBuf;
}

}  // namespace

// Bisection over the exclusive bounds 18 and EntryCount + 19. Each probe is
// clamped into the index and read; the search ends on an equal key or when
// a probe repeats the one before it, which happens once neither bound
// moves, so it ends for any keys, ordered or not. The bounds are 64-bit:
// EntryCount + 19 does not fit 32 bits for the largest counts. Call is
// packed once as the entries are (PackCallsignForSearch), and a probe
// compares words of the entry's bytes with it, building no text; the
// entry read last ends in EntryBuf, as reading every probe there would
// leave it, and its marker, decoded once, in LastMarker.
void FindIndexEntry(const OpenedOverlay& overlay, ReadBuffers& buffers,
                    const std::string& Call,
                    std::int32_t& EntryNo, std::string& Key) {
  EntryNo = 0;
  Key.clear();
  if (overlay.EntryCount < 1) return;

  PackedCallsign packed;
  PackCallsignForSearch(Call, overlay.CharBase, packed);
  const std::int64_t last = LastIndexEntry(overlay);
  const bool in_place = ProbesLieInBytes(overlay, last);
  std::int64_t low = kFirstIndexEntry - 1;
  std::int64_t high = std::int64_t{overlay.EntryCount} + kFirstIndexEntry;
  std::int64_t previous = 0;
  for (;;) {
    std::int64_t probe = EvenMidpoint(low, high);
    probe = std::max<std::int64_t>(probe, kFirstIndexEntry);
    probe = std::min(probe, last);
    const std::uint8_t* entry = ProbedEntry(overlay, buffers, in_place, probe);
    const int order = CompareWithPackedEntry(entry, overlay.CharBase, packed);
    if (order == 0 || probe == previous) {
      if (in_place) {
        std::memcpy(buffers.EntryBuf, entry, sizeof buffers.EntryBuf);
        buffers.FoundInEntryBuf = 0;
      }
      DecodeEntryMarker(buffers.EntryBuf, overlay.CharBase, buffers.LastMarker);
      if (order != 0) return;
      buffers.FoundInEntryBuf = static_cast<std::int32_t>(probe);
      EntryNo = static_cast<std::int32_t>(probe);
      if (MarkerIs(buffers.LastMarker, kMarkerText)) Key.assign(1, kMarkerText);
      Key += Call;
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
