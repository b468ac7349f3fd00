// SPDX-License-Identifier: MIT
#include "bench/read_recorder.h"

#include <vector>

#include "data/catalogue.h"
#include "data/library_state.h"
#include "data/overlay_opening.h"
#include "data/overlay_reader.h"
#include "data/record_parser.h"
#include "lookup/lookup_driver.h"
#include "platform/platform.h"

namespace korva {
namespace bench {
namespace {

// Reads a packed list through the library's own index code, and records the positioned reads of
// one lookup by putting a hook in the platform table. The hook notes position and count in the
// vector `g_reads` points to, then passes the read on, so the lookup sees real data. Both globals
// are shared by the process, so recorded lookups must run one at a time.
std::vector<PlannedRead>* g_reads = nullptr;
Platform g_recording;

void RecordingReadAt(FileHandle file, std::int64_t position, void* buffer,
                     std::size_t count) {
  g_reads->push_back(PlannedRead{position, count});
  NativePlatform().ReadAt(file, position, buffer, count);
}

}  // namespace

PackedList ReadPackedList(const std::string& dir) {
  PackedList list;
  CatalogueReading reading;
  CatalogueValues values;
  bool usable = false;
  ReadCatalogueAt(dir, reading, usable, values);
  if (!usable) return list;
  list.catalogue = dir + kCatalogueName;
  list.overlay = dir + OverlayFileName(values.IssueNumber);

  OpenedOverlay overlay;
  ReadBuffers buffers;
  const OverlayOpening opening = OpenOverlayOfPair(
      values, FileSource(Os().OpenOrCreate(list.overlay, false)), overlay, buffers);
  std::string key, full, text;
  std::int32_t marker_pos = 0;
  // Entry numbers start at 19: with an EntryCount of 3, n runs through 19, 20 and 21. An overlay
  // that did not open skips the loop.
  for (std::int32_t n = 19; opening == OverlayOpening::kOpened && n - 18 <= overlay.EntryCount;
       ++n) {
    ReadIndexEntry(overlay, buffers, n, key, full, marker_pos, buffers.LastMarker);
    if (!key.empty() && key.back() == ':') continue;
    // Compares with the last kept entry only, so of equal neighbours the first stays.
    if (!list.entries.empty() && list.entries.back().key == key) continue;
    ReadEntryText(overlay, buffers, full, buffers.LastMarker, marker_pos, text);
    list.entries.push_back(ListEntry{key, text});
  }
  CloseOverlay(overlay);
  return list;
}

std::int32_t RecordLookup(const std::string& dir, const std::string& call,
                          std::vector<PlannedRead>& reads) {
  g_recording = NativePlatform();
  g_recording.ReadAt = RecordingReadAt;
  g_reads = &reads;
  reads.clear();
  SetPlatformForTesting(&g_recording);
  // The bench's own state, kept from one recorded lookup to the next as
  // the library keeps its own.
  static LibraryState state;
  state.DatabaseDir = dir;
  std::vector<char> answer(1 << 16, '\0');
  std::int32_t result = LookUpCallsign(state, call.c_str(), answer.data());
  // The hook comes out before `g_reads` is cleared, because RecordingReadAt uses that pointer
  // unchecked.
  SetPlatformForTesting(nullptr);
  g_reads = nullptr;
  return result;
}

}  // namespace bench
}  // namespace korva
