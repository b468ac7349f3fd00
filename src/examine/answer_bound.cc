// SPDX-License-Identifier: MIT
#include "examine/answer_bound.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/overlay_opening.h"
#include "data/overlay_reader.h"
#include "format/index_entry.h"
#include "examine/bounded_catalogue.h"
#include "examine/overlay_access.h"
#include "platform/platform.h"

namespace korva {
namespace inspect {
namespace {

// A key without the ":"s a continuation entry adds at its end.
std::string WithoutColons(const std::string& key) {
  std::size_t end = key.size();
  while (end > 0 && key[end - 1] == ':') --end;
  return key.substr(0, end);
}

// Whether a lookup can land on an entry of this key (colons cut): the
// callsign asked for is trimmed and upper-cased, so a key that is empty,
// has a blank at an end or a lower-case letter is never one.
bool CanBeAskedFor(const std::string& key) {
  if (key.empty() || key.front() == ' ' || key.back() == ' ') return false;
  for (char c : key)
    if (c >= 'a' && c <= 'z') return false;
  return true;
}

}  // namespace

bool LongestAnswerRun(const std::string& dir, const CatalogueValues& values, std::int64_t last,
                      std::int64_t& longest, std::string& problem) {
  const OverlaySource source = OpenOverlayForReaders(dir, values);
  longest = 0;
  if (source.File == kNoFile) return true;  // the lookups answer 302 without a route line
  OpenedOverlay overlay;
  ReadBuffers buffers;
  if (OpenOverlayOfPair(values, source, overlay, buffers) != OverlayOpening::kOpened) {
    CloseOverlay(overlay);
    return true;  // of another issue: 302 too
  }
  const std::int64_t size = source.Size;
  const std::int64_t in_file = std::min(last, size / 13 - 1);
  if (in_file - 18 > kMostIndexEntries) {
    CloseOverlay(overlay);
    problem = "holds " + std::to_string(in_file - 18) +
              " index entries; korva reads lists of up to " + std::to_string(kMostIndexEntries);
    return false;
  }
  std::string run_key, key, full, marker;
  std::int64_t run = 0;
  std::vector<std::uint8_t> chunk;
  const std::int64_t kChunkEntries = 8192;
  for (std::int64_t first = 19; first <= in_file; first += kChunkEntries) {
    const std::int64_t count = std::min(kChunkEntries, in_file - first + 1);
    chunk.resize(static_cast<std::size_t>(count * 13));
    ReadOverlayAt(overlay, 13 * first + 1, chunk.data(), chunk.size());
    for (std::int64_t i = 0; i < count; ++i) {
      std::uint8_t entry[13];
      std::copy(chunk.begin() + i * 13, chunk.begin() + i * 13 + 13, entry);
      std::int32_t marker_pos = 0;
      DecodeIndexEntry(entry, overlay.CharBase, key, full, marker_pos, marker);
      key = WithoutColons(key);
      run = (run > 0 && key == run_key) ? run + 1 : 1;
      run_key = key;
      if (CanBeAskedFor(key)) longest = std::max(longest, run);
    }
  }
  if (last > in_file) {
    // Zero bytes, all alike: one run, joined to the last in the file when
    // it has the same key.
    const std::uint8_t zeros[13] = {};
    std::int32_t marker_pos = 0;
    DecodeIndexEntry(zeros, overlay.CharBase, key, full, marker_pos, marker);
    key = WithoutColons(key);
    const std::int64_t tail = last - std::max<std::int64_t>(in_file, 18);
    if (CanBeAskedFor(key)) longest = std::max(longest, tail + (key == run_key ? run : 0));
  }
  CloseOverlay(overlay);
  return true;
}

}  // namespace inspect
}  // namespace korva
