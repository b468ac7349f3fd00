#include "bench/read_recorder.h"

#include <vector>

#include "api/library_state.h"
#include "data/catalogue.h"
#include "data/number_notation.h"
#include "data/overlay_reader.h"
#include "data/record_parser.h"
#include "lookup/lookup_driver.h"
#include "platform/platform.h"

namespace korva {
namespace bench {
namespace {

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
  ResetLibraryState();
  Library.DatabaseDir = dir;
  bool usable = false;
  std::int32_t issue = 0, header_last = 0;
  std::string label;
  ReadCatalogue(usable, issue, label, header_last);
  if (!usable) return list;
  list.catalogue = dir + kCatalogueName;
  list.overlay = dir + OverlayFileName(issue);

  Library.Overlay = Os().OpenOrCreate(list.overlay, false);
  Library.OverlaySize = Os().FileSize(Library.Overlay);
  Library.OverlayHeaderCreated = true;
  ReadOverlayHeader(header_last);
  ReadNumber(Library.OverlayHeader[15], Library.CharBase);
  std::string key, full, text;
  std::int32_t marker_pos = 0;
  for (std::int32_t n = 19; n - 18 <= Library.EntryCount; ++n) {
    ReadIndexEntry(n, key, full, marker_pos, Library.LastMarker);
    if (!key.empty() && key.back() == ':') continue;
    if (!list.entries.empty() && list.entries.back().key == key) continue;
    ReadEntryText(full, Library.LastMarker, marker_pos, text);
    list.entries.push_back(ListEntry{key, text});
  }
  Os().Close(Library.Overlay);
  Library.Overlay = kNoFile;
  return list;
}

std::int32_t RecordLookup(const std::string& dir, const std::string& call,
                          std::vector<PlannedRead>& reads) {
  g_recording = NativePlatform();
  g_recording.ReadAt = RecordingReadAt;
  g_reads = &reads;
  reads.clear();
  SetPlatformForTesting(&g_recording);
  Library.DatabaseDir = dir;
  std::vector<char> answer(1 << 16, '\0');
  std::int32_t result = LookUpCallsign(call.c_str(), answer.data());
  SetPlatformForTesting(nullptr);
  g_reads = nullptr;
  return result;
}

}  // namespace bench
}  // namespace korva
