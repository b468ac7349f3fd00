// SPDX-License-Identifier: MIT
#include "examine/managed_by.h"

#include "data/overlay_reader.h"
#include "format/overlay_layout.h"
#include "format/text_rules.h"
#include "lookup/route_text.h"

namespace korva {
namespace inspect {
namespace {

// Walks the whole index of an opened pair and collects the callsigns whose route names a given
// manager. Each entry's line is first searched for the manager's letters, and only a hit is
// decoded, which is the costly step.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Whether `line` holds `word` (upper case) in any letter case.
bool HoldsInAnyCase(const std::string& line, const std::string& word) {
  // An empty word matches nothing, so a blank manager finds no callsigns; the length test also
  // keeps the unsigned subtraction below from wrapping.
  if (word.empty() || line.size() < word.size()) return false;
  const std::size_t last = line.size() - word.size();
  for (std::size_t at = 0; at <= last; ++at) {
    if (Upper(line[at]) != word[0]) continue;
    std::size_t k = 1;
    while (k < word.size() && Upper(line[at + k]) == word[k]) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

// The key of an entry without the ":" of a continuation.
std::string CallsignOfKey(const char (&full)[16], std::int32_t marker_pos) {
  // The marker is the one character before marker_pos: at 7, the key is characters 0 to 5 and the
  // marker is character 6. Zero means no marker, and all 16 characters are key.
  std::size_t length = marker_pos == 0 ? sizeof full : static_cast<std::size_t>(marker_pos - 1);
  std::string key(full, length);
  if (!key.empty() && key.back() == ':') key.pop_back();
  return key;
}

}  // namespace

void FindManagedCallsigns(ReadablePair& pair, const std::string& manager, ManagedBy& found,
                          void (*progress)(std::int64_t walked, void* context), void* context) {
  found = ManagedBy();
  std::string wanted = TrimBlanks(manager);
  for (char& c : wanted) c = Upper(c);
  const std::int64_t last = kFirstIndexEntry - 1 + pair.entries;
  char full[kEntryCharacters];
  std::string line;
  for (std::int64_t n = kFirstIndexEntry; n <= last; ++n) {
    // Called once in 65536 entries; counting starts at entry 19, so the first call reports 65517
    // walked.
    if (progress != nullptr && (n & 0xFFFF) == 0) progress(n - kFirstIndexEntry, context);
    const std::int32_t marker_pos = ReadIndexEntryCharacters(
        pair.overlay, pair.buffers, static_cast<std::int32_t>(n), full);
    TakeLastMarker(pair.buffers, full, marker_pos);
    line.clear();
    AppendEntryLine(pair.overlay, pair.buffers, full, marker_pos, line);
    if (!HoldsInAnyCase(line, wanted)) continue;
    const std::string callsign = CallsignOfKey(full, marker_pos);
    // Leaves out keys that no lookup can ask for, such as one ending in a blank.
    if (callsign.empty() || LookedUpCallsign(callsign) != callsign) continue;
    line.resize(line.size() - 2);  // the CR LF
    const std::vector<DecodedRoute> routes = RoutesOfAnswer({line}, callsign);
    if (routes.empty() || routes[0].manager != wanted) continue;
    if (routes[0].kind != RouteKind::kVia && routes[0].kind != RouteKind::kNotVia) continue;
    found.callsigns.push_back(ManagedCallsign{callsign, routes[0], TrimBlanks(line)});
  }
  found.entries = pair.entries;
}

}  // namespace inspect
}  // namespace korva
