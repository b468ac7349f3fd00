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

// Where the bisection ended: the last probe, and the order of the
// callsign against its entry.
struct Bisected {
  std::int64_t probe = 0;
  int order = 0;
  const std::uint8_t* entry = nullptr;  // its bytes
};

// A key as a probe node holds it (ProbeNode): its bytes as two
// big-endian words padded with zeros, and its length + 1. Comparing the
// words, then the lengths, is key order (unsigned bytes, then the shorter
// first): where neither key is a prefix of the other they part at a byte
// both hold, and a prefix pads with zeros, so it never sorts after the
// longer key, which the lengths then put after it.
ProbeNode KeyValue(const unsigned char* key, std::size_t length) {
  unsigned char padded[16] = {};
  if (length > 0) std::memcpy(padded, key, std::min<std::size_t>(length, sizeof padded));
  ProbeNode value;
  for (std::size_t k = 0; k < 8; ++k) {
    value.high = (value.high << 8) | padded[k];
    value.low = (value.low << 8) | padded[8 + k];
  }
  value.length = static_cast<std::uint32_t>(std::min<std::size_t>(length, 17) + 1);
  return value;
}

// The node of the entry `bytes`: its key decoded once.
void FillNode(ProbeNode& node, const std::uint8_t* bytes, std::int32_t char_base) {
  std::uint8_t entry[13];
  std::memcpy(entry, bytes, sizeof entry - 1);
  entry[12] = 0;
  char key[16];
  const std::size_t length = DecodeEntryKey(entry, char_base, key);
  node = KeyValue(reinterpret_cast<const unsigned char*>(key), length);
}

// The order of the callsign `call` (a KeyValue, its length cut at 17,
// longer than any key) against the key of `node`: CompareWithEntryKey's.
inline int CompareKeyValues(const ProbeNode& call, const ProbeNode& node) {
  if (call.high != node.high) return call.high < node.high ? -1 : 1;
  if (call.low != node.low) return call.low < node.low ? -1 : 1;
  if (call.length != node.length) return call.length < node.length ? -1 : 1;
  return 0;
}

// The bisection, each probe's entry in place in the overlay's bytes
// (InPlace) or read into EntryBuf; with a cache (InPlace only), the first
// probes compare the callsign's KeyValue with the nodes' keys, filling a
// node the first time a search reaches it. Everything a probe needs is
// local, so the probes of the in-place loop touch memory only for the
// entry (or the node).
template <bool InPlace, bool Cached>
Bisected Bisect(const OpenedOverlay& overlay, ReadBuffers& buffers,
                const PackedCallsign& packed_call, std::int64_t last, ProbeCache* cache) {
  const PackedCallsign packed = packed_call;
  const std::int32_t char_base = overlay.CharBase;
  const std::uint8_t* const bytes = overlay.Bytes;
  std::int64_t low = kFirstIndexEntry - 1;
  std::int64_t high = std::int64_t{overlay.EntryCount} + kFirstIndexEntry;
  std::int64_t previous = 0;
  if (Cached) {
    ProbeNode* const nodes = cache->nodes.data();
    const std::size_t cached_nodes = cache->nodes.size();
    const ProbeNode call = KeyValue(packed.call, packed.length);
    // A filled node knows its probe; the bounds follow the way down.
    for (std::size_t node = 1; node < cached_nodes;) {
      ProbeNode& n = nodes[node];
      if (n.length == 0) {
        std::int64_t probe = EvenMidpoint(low, high);
        probe = std::max<std::int64_t>(probe, kFirstIndexEntry);
        probe = std::min(probe, last);
        FillNode(n, bytes + kEntrySize * probe, char_base);
        n.probe = static_cast<std::int32_t>(probe);
      }
      const std::int64_t probe = n.probe;
      const int order = CompareKeyValues(call, n);
      if (order == 0 || probe == previous)
        return Bisected{probe, order, bytes + kEntrySize * probe};
      previous = probe;
      if (order > 0)
        low = probe;
      else
        high = probe;
      node = 2 * node + (order > 0 ? 1 : 0);
    }
  }
  for (;;) {
    std::int64_t probe = EvenMidpoint(low, high);
    probe = std::max<std::int64_t>(probe, kFirstIndexEntry);
    probe = std::min(probe, last);
    const std::uint8_t* entry = buffers.EntryBuf;
    if (InPlace)
      entry = bytes + kEntrySize * probe;
    else
      ReadIndexEntryBytes(overlay, buffers, static_cast<std::int32_t>(probe));
    const int order = CompareWithPackedEntry(entry, char_base, packed);
    if (order == 0 || probe == previous) return Bisected{probe, order, entry};
    previous = probe;
    if (order > 0)
      low = probe;
    else
      high = probe;
  }
}

// The levels a cache keeps for `entries` entries: none for small lists,
// whose index stays in the processor's caches anyway; then all but the
// last five levels of the search (those lie within 32 neighbouring
// entries, a few cache lines), at most 17 (131,071 nodes, 3 MiB, for ten
// million entries and more).
int ProbeCacheLevels(std::int64_t entries) {
  int depth = 0;
  while (depth < 40 && (std::int64_t{1} << (depth + 1)) <= entries) ++depth;
  return std::max(0, std::min(17, depth - 5));
}

void PrepareProbeCache(const OpenedOverlay& overlay, ProbeCache& cache) {
  if (cache.levels >= 0) return;
  cache.levels = ProbeCacheLevels(overlay.EntryCount);
  cache.nodes.assign(cache.levels == 0 ? 0 : std::size_t{1} << cache.levels, ProbeNode{});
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
  FindIndexEntry(overlay, buffers, Call, EntryNo, Key, nullptr);
}

void FindIndexEntry(const OpenedOverlay& overlay, ReadBuffers& buffers,
                    const std::string& Call, std::int32_t& EntryNo, std::string& Key,
                    ProbeCache* cache) {
  EntryNo = 0;
  Key.clear();
  if (overlay.EntryCount < 1) return;

  PackedCallsign packed;
  PackCallsignForSearch(Call, overlay.CharBase, packed);
  const std::int64_t last = LastIndexEntry(overlay);
  const bool in_place = ProbesLieInBytes(overlay, last);
  if (in_place && cache) PrepareProbeCache(overlay, *cache);
  const bool cached = in_place && cache && !cache->nodes.empty();
  const Bisected end = cached     ? Bisect<true, true>(overlay, buffers, packed, last, cache)
                       : in_place ? Bisect<true, false>(overlay, buffers, packed, last, nullptr)
                                  : Bisect<false, false>(overlay, buffers, packed, last, nullptr);
  if (in_place) {
    std::memcpy(buffers.EntryBuf, end.entry, sizeof buffers.EntryBuf);
    buffers.FoundInEntryBuf = 0;
  }
  if (end.order != 0) {
    DecodeEntryMarker(buffers.EntryBuf, overlay.CharBase, buffers.LastMarker);
    return;
  }
  // The key is Call, so the marker, when there is one, is the character
  // right after it.
  buffers.LastMarker.clear();
  if (Call.size() < kEntryCharacters)
    buffers.LastMarker.push_back(
        static_cast<char>(EntryCode(buffers.EntryBuf, overlay.CharBase, Call.size())));
  buffers.FoundInEntryBuf = static_cast<std::int32_t>(end.probe);
  EntryNo = static_cast<std::int32_t>(end.probe);
  if (MarkerIs(buffers.LastMarker, kMarkerText)) Key.assign(1, kMarkerText);
  Key += Call;
}

}  // namespace korva
