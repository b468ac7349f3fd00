#include "pack/index_layout.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "lookup/callsign_search.h"

namespace korva {
namespace pack {
namespace {

// The key of a filler put after `index`'s last entry.
std::string NextFillerKey(const std::vector<IndexSlot>& index,
                          const std::vector<std::string>& filler_keys,
                          const PlannedKey& key_of, std::int32_t char_base) {
  if (index.empty()) return std::string(1, static_cast<char>(char_base));
  const IndexSlot last = index.back();
  if (last < 0) return filler_keys[static_cast<std::size_t>(-(last + 1))];
  return key_of(last) + static_cast<char>(char_base);
}

void AddFiller(std::vector<IndexSlot>& index, std::vector<std::string>& filler_keys,
               const PlannedKey& key_of, std::int32_t char_base) {
  std::string key = NextFillerKey(index, filler_keys, key_of, char_base);
  filler_keys.push_back(std::move(key));
  index.push_back(-static_cast<IndexSlot>(filler_keys.size()));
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
                 const PlannedKey& key_of, std::int32_t char_base,
                 std::vector<IndexSlot>& index, std::vector<std::string>& filler_keys) {
  std::int64_t real = 0;
  for (const CallsignEntries& callsign : callsigns)
    real += static_cast<std::int64_t>(callsign.count);
  std::int64_t count = real;
  // The tree depends on the entry count, and the fillers on the tree: try
  // a count, and when the fillers do not fit in it, try a larger one.
  for (int attempt = 0; attempt < 64; ++attempt) {
    index.clear();
    filler_keys.clear();
    index.reserve(static_cast<std::size_t>(count));
    bool fits = true;
    std::size_t first = 0;  // the callsign's first planned entry
    for (const CallsignEntries& callsign : callsigns) {
      const std::int64_t run = static_cast<std::int64_t>(callsign.count);
      if (callsign.equal_keys && run >= 2) {
        for (;;) {
          std::int64_t start = kFirstEntry + static_cast<std::int64_t>(index.size());
          if (start + run - 1 > count + kFirstEntry - 1) {
            fits = false;
            break;
          }
          if (start + run - 1 < ProbeRangeEnd(count, start)) break;
          AddFiller(index, filler_keys, key_of, char_base);
        }
        if (!fits) break;
      }
      if (static_cast<std::int64_t>(index.size()) + run > count) {
        fits = false;
        break;
      }
      for (std::size_t k = 0; k < callsign.count; ++k)
        index.push_back(static_cast<IndexSlot>(first + k));
      first += callsign.count;
    }
    if (fits) {
      while (static_cast<std::int64_t>(index.size()) < count)
        AddFiller(index, filler_keys, key_of, char_base);
      return true;
    }
    // Fillers run short only by a few as a rule: grow the count slowly, so
    // that few fillers are left over to pad the end.
    const std::int64_t fillers = static_cast<std::int64_t>(filler_keys.size());
    count = std::max(count + (std::int64_t{1} << std::min(attempt, 20)), real + fillers);
    // Slots, like the catalogue's count, are 32-bit.
    if (count > std::numeric_limits<IndexSlot>::max() - kFirstEntry) return false;
  }
  return false;
}

}  // namespace pack
}  // namespace korva
