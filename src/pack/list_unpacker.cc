// SPDX-License-Identifier: MIT
#include "pack/list_unpacker.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "data/overlay_opening.h"
#include "data/record_parser.h"
#include "format/text_rules.h"
#include "pack/dated_route.h"
#include "format/header_fields.h"
#include "format/made_time.h"
#include "format/overlay_layout.h"
#include "lookup/callsign_search.h"
#include "lookup/lookup_driver.h"
#include "pack/overlay_builder.h"
#include "pack/route_list.h"
#include "pack/route_table.h"
#include "pack/list_rules.h"

namespace korva {
namespace pack {
namespace {

// Differences spelled out; the rest are counted.
const std::size_t kShownLosses = 20;

struct IndexEntry {
  std::string key, full, marker;
  std::int32_t marker_pos = 0;
};

IndexEntry ReadEntry(const OpenedOverlay& overlay, ReadBuffers& buffers, std::int64_t n) {
  IndexEntry entry;
  ReadIndexEntry(overlay, buffers, static_cast<std::int32_t>(n), entry.key, entry.full,
                 entry.marker_pos, buffers.LastMarker);
  entry.marker = buffers.LastMarker;
  return entry;
}

// The packer's filler: the key before it and the alphabet's lowest
// character (the blank with the base 32), an inline route of blanks or
// that character; no lookup asks for such a key.
bool IsFiller(const IndexEntry& entry, std::int32_t char_base) {
  const char lowest = static_cast<char>(char_base);
  return !entry.key.empty() && entry.key.back() == lowest && MarkerIs(entry.marker, kMarkerInline) &&
         entry.full.find_first_not_of(std::string(" ") + lowest,
                                      static_cast<std::size_t>(entry.marker_pos)) ==
             std::string::npos;
}

// Bytes a route of a route list cannot hold: line ends and the other
// control characters, and everything beyond ASCII, which no block holds.
const std::string kNotInRoutes = [] {
  std::string bytes;
  for (int c = 0; c < 32; ++c) bytes += static_cast<char>(c);
  for (int c = 127; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}();

// One route as its answer shows it, before it is added to the list.
struct ShownRoute {
  std::string callsign;
  std::string text;  // trimmed
  bool not_via = false;
};

// A key with one trailing ":" dropped, as the composer compares keys.
std::string CallOfKey(const std::string& key) {
  return !key.empty() && key.back() == ':' ? key.substr(0, key.size() - 1) : key;
}

std::string EntryName(std::int64_t n, const std::string& key) {
  return "entry " + std::to_string(n) + " (key " + ShownText(key) + ")";
}

// A callsign's answer walked as the composer walks it: from the entry the
// search finds, each entry whose key is the callsign or the callsign and
// ":". Marks the entries shown.
void WalkCallsign(const OpenedOverlay& overlay, ReadBuffers& buffers, const std::string& call, std::int64_t last,
                  std::vector<bool>& shown, RouteTable& list, UnpackReport& report) {
  std::int32_t found = 0;
  std::string key;
  FindIndexEntry(overlay, buffers, call, found, key);
  if (found <= 0) return;
  key.erase(std::remove(key.begin(), key.end(), kMarkerText), key.end());
  bool any = false;
  for (std::int64_t n = found; key == call && n <= last;) {
    IndexEntry entry = ReadEntry(overlay, buffers, n);
    std::string text;
    ReadEntryText(overlay, buffers, entry.full, entry.marker, entry.marker_pos, text);
    shown[static_cast<std::size_t>(n - kFirstIndexEntry)] = true;
    ShownRoute route;
    route.callsign = call;
    route.not_via = MarkerIs(entry.marker, kMarkerNotVia);
    route.text = ListedRoute(TrimBlanks(text), route.not_via);
    const std::size_t odd = route.text.find_first_of(kNotInRoutes);
    if (route.text.empty())
      report.losses.push_back(EntryName(n, entry.key) +
                              ": an empty route, which a route list cannot give; not written");
    else if (odd != std::string::npos)
      report.losses.push_back(EntryName(n, entry.key) + ": route " + ShownText(route.text) +
                              " holds " +
                              DescribeCharacter(static_cast<unsigned char>(route.text[odd])) +
                              ", which a route list cannot give; not written");
    else if (!route.not_via && route.text[0] == '@')
      report.losses.push_back(EntryName(n, entry.key) + ": route " + ShownText(route.text) +
                              " begins with '@', which a route list reads as NOT via; not "
                              "written");
    else if (std::uint64_t{list.Bytes().size()} + route.callsign.size() + route.text.size() + 1 >
             RouteTable::kMaxBytes)
      report.losses.push_back(EntryName(n, entry.key) +
                              ": past the 4 GiB of text korva pack reads; not written");
    else
      list.AddCopy(route.callsign, route.text, route.not_via, 0), any = true;
    if (++n > last) break;
    key = CallOfKey(ReadEntry(overlay, buffers, n).key);
  }
  if (any) ++report.callsigns;
}

// The entries of a callsign's answer, marked as dealt with (the callsign
// itself was reported).
void MarkCallsign(const OpenedOverlay& overlay, ReadBuffers& buffers, const std::string& call, std::int64_t last,
                  std::vector<bool>& shown) {
  RouteTable ignored;
  UnpackReport quiet;
  WalkCallsign(overlay, buffers, call, last, shown, ignored, quiet);
}

}  // namespace

void UnpackRouteList(const OpenedOverlay& overlay, ReadBuffers& buffers, const CatalogueValues& values,
                     std::int64_t entries, RouteTable& list, UnpackReport& report) {
  list = RouteTable();
  list.issue = values.IssueNumber;
  list.label = values.IssueLabel;
  list.char_base = overlay.CharBase;
  // The time made, when the packer wrote one; another writer's field 7
  // means nothing and no lookup shows it.
  std::int64_t made = 0;
  if (ParseMadeHeaderText(overlay.Header[kHeaderMadeField], made)) list.made = MadeTimeText(made);
  if (!LabelProblem(list.label).empty() || TrimBlanks(list.label) != list.label) {
    // Written as near as a route list can hold it; the answers' title
    // lines then differ, and the proof compares what follows them.
    std::string label;
    for (unsigned char c : TrimBlanks(values.IssueLabel))
      if (c >= 32 && c < 127 && c != '"' && label.size() < kMaxLabelCharacters)
        label += static_cast<char>(c);
    report.losses.push_back("the label " + ShownText(values.IssueLabel) + ": " +
                            (LabelProblem(list.label).empty()
                                 ? std::string("a route list trims blanks at its ends")
                                 : LabelProblem(list.label)) +
                            "; written as " + ShownText(label));
    list.label = label;
    report.label_changed = true;
  }
  entries = std::max<std::int64_t>(0, entries);
  report.entries = entries;
  const std::int64_t last = kFirstIndexEntry - 1 + entries;

  // Every callsign a lookup can ask for, in index order.
  std::vector<IndexEntry> index;
  index.reserve(static_cast<std::size_t>(entries));
  for (std::int64_t n = kFirstIndexEntry; n <= last; ++n) index.push_back(ReadEntry(overlay, buffers, n));
  std::vector<bool> shown(index.size(), false);
  std::unordered_set<std::string> walked;
  for (const IndexEntry& entry : index) {
    if (IsFiller(entry, overlay.CharBase)) continue;
    const std::string call = CallOfKey(entry.key);
    if (call.empty() || LookedUpCallsign(call) != call || !walked.insert(call).second) continue;
    std::size_t odd = 0;
    while (odd < call.size() && IsCallsignCharacter(static_cast<unsigned char>(call[odd]))) ++odd;
    if (odd < call.size()) {
      report.losses.push_back("callsign " + ShownText(call) + " holds " +
                              DescribeCharacter(static_cast<unsigned char>(call[odd])) +
                              ", which korva pack takes in no callsign; not written");
      MarkCallsign(overlay, buffers, call, last, shown);
      continue;
    }
    WalkCallsign(overlay, buffers, call, last, shown, list, report);
  }
  for (std::size_t i = 0; i < index.size(); ++i) {
    if (shown[i]) continue;
    const std::int64_t n = kFirstIndexEntry + static_cast<std::int64_t>(i);
    if (IsFiller(index[i], overlay.CharBase)) {
      ++report.fillers;
      continue;
    }
    report.losses.push_back(EntryName(n, index[i].key) +
                            ": in no answer (no lookup reaches it); not written");
  }
}

bool ProveRouteList(const OpenedOverlay& overlay, ReadBuffers& buffers, const CatalogueValues& values,
                    const RouteTable& written, UnpackReport& report,
                    const PackProgress& progress) {
  // What the file says, read back as korva pack will read it.
  RouteTable list;
  PackedFiles files;
  std::vector<std::string> errors;
  if (!ParseRouteTable(FormatRouteList(written), "the list written", list, errors) ||
      !BuildDataFiles(std::move(list), "the list written", files, errors, progress)) {
    for (std::size_t i = 0; i < errors.size() && i < kShownLosses; ++i)
      report.losses.push_back("cannot be packed again: " + errors[i]);
    if (errors.size() > kShownLosses)
      report.losses.push_back("cannot be packed again: ... and " +
                              std::to_string(errors.size() - kShownLosses) + " more reasons");
    return false;
  }
  OpenedOverlay packed;
  ReadBuffers packed_buffers;
  if (OpenOverlayOfPair(files.values, BytesSource(files.overlay), packed, packed_buffers) !=
      OverlayOpening::kOpened) {
    report.losses.push_back("cannot be packed again: the pair packed in memory does not open");
    return false;
  }

  std::vector<std::string> calls;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < written.size(); ++i) {
    std::string call(written.Callsign(i));
    if (seen.insert(call).second) calls.push_back(std::move(call));
  }
  calls.push_back("KORVA/NOT/IN/LIST");  // the not-found answer and the title line

  const std::string old_issue = IssueTextOf(values.IssueNumber);
  const std::string new_issue = IssueTextOf(files.values.IssueNumber);
  std::size_t differing = 0;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const std::string& call = calls[k];
    if (progress && (k % 4096 == 0 || k + 1 == calls.size()))
      progress("answers compared", static_cast<std::int64_t>(k),
                  static_cast<std::int64_t>(calls.size()));
    for (bool full : {false, true}) {
      std::string query, before, after;
      const std::int32_t was =
          AnswerCallsign(overlay, buffers, old_issue, values.IssueLabel, call, full, query, before);
      const std::int32_t is = AnswerCallsign(packed, packed_buffers, new_issue, files.values.IssueLabel, call,
                                             full, query, after);
      if (report.label_changed) {
        before.erase(0, before.find("\r\n"));
        after.erase(0, after.find("\r\n"));
      }
      if (was == is && before == after) continue;
      if (differing++ < kShownLosses) {
        // From the first byte that differs, a few before it for context.
        std::size_t at = 0;
        while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
        const std::size_t from = at < 10 ? 0 : at - 10;
        report.losses.push_back("the " + std::string(full ? "full" : "brief") + " answer for " +
                                ShownText(call) + " differs once packed again: result " +
                                std::to_string(was) + " before, " + std::to_string(is) +
                                " after" +
                                (before == after ? std::string()
                                                 : "; from byte " + std::to_string(from) + ": " +
                                                       ShownText(before.substr(from)) + " before, " +
                                                       ShownText(after.substr(from)) + " after"));
      }
      break;
    }
  }
  if (differing > kShownLosses)
    report.losses.push_back("... and " + std::to_string(differing - kShownLosses) +
                            " more callsigns whose answers differ");
  report.compared = static_cast<std::int64_t>(calls.size());
  return differing == 0;
}

}  // namespace pack
}  // namespace korva
