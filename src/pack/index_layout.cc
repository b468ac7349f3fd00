// SPDX-License-Identifier: MIT
#include "pack/index_layout.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "lookup/callsign_search.h"

namespace korva {
namespace pack {
namespace {

// Adds a filler after the `size` entries laid out so far, of which
// `planned` are planned ones: its key is the key in front of it with
// `char_base` appended, or `char_base` alone at the start.
void AddFiller(IndexLayout& layout, std::int64_t& size, std::int64_t planned,
               const PlannedKey& key_of, std::int32_t char_base) {
  std::string key;
  if (size == 0)
    key = std::string(1, static_cast<char>(char_base));
  else if (!layout.filler_at.empty() && layout.filler_at.back() == size - 1)
    key = layout.filler_keys.back();
  else
    key = key_of(planned - 1) + static_cast<char>(char_base);
  layout.filler_keys.push_back(std::move(key));
  layout.filler_at.push_back(static_cast<std::uint32_t>(size));
  ++size;
}

}  // namespace

std::int64_t ProbeRangeEnd(std::int64_t entry_count, std::int64_t entry) {
  std::int64_t low = kFirstEntry - 1, high = entry_count + kFirstEntry;
  // A range with no entry strictly inside ends the search there.
  while (high - low >= 2) {
    const std::int64_t probe = EvenMidpoint(low, high);
    if (probe == entry) return high;
    if (entry < probe)
      high = probe;
    else
      low = probe;
  }
  return 0;
}

bool LayOutIndex(const std::vector<CallsignEntries>& callsigns,
                 const PlannedKey& key_of, std::int32_t char_base, IndexLayout& layout) {
  std::int64_t real = 0;
  for (const CallsignEntries& callsign : callsigns)
    real += static_cast<std::int64_t>(callsign.count);
  std::int64_t count = real;
  // The tree depends on the entry count, and the fillers on the tree: try
  // a count, and when the fillers do not fit in it, try a larger one.
  for (int attempt = 0; attempt < 64; ++attempt) {
    layout.filler_at.clear();
    layout.filler_keys.clear();
    std::int64_t size = 0;     // entries laid out
    std::int64_t planned = 0;  // planned entries among them
    bool fits = true;
    for (const CallsignEntries& callsign : callsigns) {
      const std::int64_t run = static_cast<std::int64_t>(callsign.count);
      if (callsign.equal_keys && run >= 2) {
        for (;;) {
          std::int64_t start = kFirstEntry + size;
          if (start + run - 1 > count + kFirstEntry - 1) {
            fits = false;
            break;
          }
          if (start + run - 1 < ProbeRangeEnd(count, start)) break;
          AddFiller(layout, size, planned, key_of, char_base);
        }
        if (!fits) break;
      }
      if (size + run > count) {
        fits = false;
        break;
      }
      size += run;
      planned += run;
    }
    if (fits) {
      while (size < count) AddFiller(layout, size, planned, key_of, char_base);
      layout.entries = size;
      return true;
    }
    // Fillers run short only by a few as a rule: grow the count slowly, so
    // that few fillers are left over to pad the end.
    const std::int64_t fillers = layout.fillers();
    count = std::max(count + (std::int64_t{1} << std::min(attempt, 20)), real + fillers);
    // Slots, like the catalogue's count, are 32-bit.
    if (count > std::numeric_limits<IndexSlot>::max() - kFirstEntry) return false;
  }
  return false;
}

}  // namespace pack
}  // namespace korva
