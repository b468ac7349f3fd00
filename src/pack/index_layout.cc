#include "pack/index_layout.h"

#include <algorithm>
#include <utility>

#include "lookup/callsign_search.h"

namespace korva {
namespace pack {
namespace {

// The key of a filler put after `index`'s last entry.
std::string NextFillerKey(const std::vector<PlannedEntry>& index, std::int32_t char_base) {
  if (index.empty()) return std::string(1, static_cast<char>(char_base));
  const PlannedEntry& last = index.back();
  if (last.kind == EntryKind::kFiller) return last.key;
  return last.key + static_cast<char>(char_base);
}

}  // namespace

void ProbeRangeEnds(std::int64_t entry_count, std::vector<std::int64_t>& high) {
  high.assign(static_cast<std::size_t>(std::max<std::int64_t>(entry_count, 0)), 0);
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  ranges.emplace_back(kFirstEntry - 1, entry_count + kFirstEntry);
  while (!ranges.empty()) {
    std::pair<std::int64_t, std::int64_t> range = ranges.back();
    ranges.pop_back();
    // A range with no entry strictly inside ends the search there.
    if (range.second - range.first < 2) continue;
    std::int64_t probe = EvenMidpoint(range.first, range.second);
    high[static_cast<std::size_t>(probe - kFirstEntry)] = range.second;
    ranges.emplace_back(range.first, probe);
    ranges.emplace_back(probe, range.second);
  }
}

bool LayOutIndex(const std::vector<PlannedEntry>& planned,
                 const std::vector<CallsignEntries>& callsigns,
                 std::int32_t char_base, std::vector<PlannedEntry>& index) {
  const std::int64_t real = static_cast<std::int64_t>(planned.size());
  std::int64_t count = real;
  std::vector<std::int64_t> high;
  // The tree depends on the entry count, and the fillers on the tree: try
  // a count, and when the fillers do not fit in it, try a larger one.
  for (int attempt = 0; attempt < 64; ++attempt) {
    ProbeRangeEnds(count, high);
    index.clear();
    index.reserve(static_cast<std::size_t>(count));
    std::int64_t fillers = 0;
    bool fits = true;
    for (const CallsignEntries& callsign : callsigns) {
      const std::int64_t run = static_cast<std::int64_t>(callsign.count);
      if (callsign.equal_keys && run >= 2) {
        for (;;) {
          std::int64_t start = kFirstEntry + static_cast<std::int64_t>(index.size());
          if (start + run - 1 > count + kFirstEntry - 1) {
            fits = false;
            break;
          }
          if (start + run - 1 < high[static_cast<std::size_t>(start - kFirstEntry)]) break;
          index.push_back(FillerEntry(NextFillerKey(index, char_base)));
          ++fillers;
        }
        if (!fits) break;
      }
      if (static_cast<std::int64_t>(index.size()) + run > count) {
        fits = false;
        break;
      }
      index.insert(index.end(), planned.begin() + static_cast<std::ptrdiff_t>(callsign.first),
                   planned.begin() + static_cast<std::ptrdiff_t>(callsign.first + callsign.count));
    }
    if (fits) {
      while (static_cast<std::int64_t>(index.size()) < count)
        index.push_back(FillerEntry(NextFillerKey(index, char_base)));
      return true;
    }
    // Fillers run short only by a few as a rule: grow the count slowly, so
    // that few fillers are left over to pad the end.
    count = std::max(count + (std::int64_t{1} << std::min(attempt, 20)), real + fillers);
  }
  return false;
}

}  // namespace pack
}  // namespace korva
