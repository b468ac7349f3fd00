// SPDX-License-Identifier: MIT
#include "pack/overlay_verify.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "data/catalogue.h"
#include "data/overlay_opening.h"
#include "data/overlay_reader.h"
#include "format/text_rules.h"
#include "format/header_fields.h"
#include "format/index_entry.h"
#include "format/overlay_layout.h"
#include "lookup/callsign_search.h"
#include "lookup/route_text.h"

namespace korva {
namespace pack {

namespace {

// Reads a packed catalogue and overlay back from memory and compares them with the plan and layout
// they were written from. The catalogue's values come first, because the overlay is opened with
// the values read back, and the opened overlay and its buffers then serve one pass over the index.
// The pass pairs each entry with its layout slot, follows one callsign's run at a time and, for
// chosen callsigns, runs the library's search and route walk. The first difference ends the check
// with an error in the report.
const std::size_t kNone = static_cast<std::size_t>(-1);

// Holds references to everything but the character base, so the arguments must outlive it.
class Verifier {
 public:
  Verifier(const PackedFiles& files, const std::string& bytes, const EntryPlan& plan,
           const IndexLayout& layout, std::int32_t char_base, BuildReport& report)
      : files_(files), bytes_(bytes), plan_(plan), layout_(layout), char_base_(char_base),
        report_(report) {}

  bool Run() {
    CatalogueValues read;
    ParseCatalogueText(files_.catalogue, read);
    const CatalogueValues& v = files_.values;
    if (read.IssueNumber != v.IssueNumber || read.IssueLabel != v.IssueLabel ||
        read.HeaderLast != v.HeaderLast || read.EntryCount != v.EntryCount ||
        read.TextBase != v.TextBase || read.ShortBase != v.ShortBase ||
        read.HeaderBase != v.HeaderBase) {
      report_.Error(0, "internal error: the catalogue written does not read back");
      return false;
    }
    OpenedOverlay overlay;
    ReadBuffers buffers;
    // CharBase is compared only after a successful opening, which fills it in.
    if (OpenOverlayOfPair(read, BytesSource(files_.overlay), overlay, buffers) !=
            OverlayOpening::kOpened ||
        overlay.CharBase != char_base_) {
      report_.Error(0, "internal error: the overlay header written does not read back");
      return false;
    }
    return WalkIndex(overlay, buffers);
  }

 private:
  // `planned` indexes the plan's routes, not the overlay's entries; the two differ by the first
  // entry number and the fillers.
  std::string_view CallOf(std::size_t planned) const {
    return plan_.routes[planned].Callsign(bytes_);
  }

  bool WalkIndex(const OpenedOverlay& overlay, ReadBuffers& buffers) {
    const std::vector<CallsignEntries>& callsigns = plan_.callsigns;
    const std::int64_t entry_count = layout_.entries;
    // Two buffers used in turn: `previous` still points into one while the next key is decoded
    // into the other. With a single buffer each key would be compared with itself.
    char keys[2][kEntryCharacters];
    std::string_view previous;
    std::size_t next = 0;            // the callsign whose first entry comes next
    std::size_t next_first = 0;      // its first planned entry
    std::size_t open = kNone;        // the callsign whose walk is under way
    std::size_t open_first = 0;      // its first planned entry
    std::size_t walked = 0;          // its entries met so far
    IndexWalk walk(layout_);
    for (std::size_t n = 0; n < static_cast<std::size_t>(entry_count); ++n) {
      // Called exactly once per entry, so that slot and entry stay in step; a negative slot
      // matches no planned entry.
      const IndexSlot slot = walk.Next();
      std::uint8_t bytes[kEntrySize];
      std::memcpy(bytes, &files_.overlay[static_cast<std::size_t>(kEntrySize) * (kFirstEntry + n)],
                  sizeof bytes);
      char(&characters)[kEntryCharacters] = keys[n % 2];
      const std::string_view key(characters,
                                 DecodeEntryKey(bytes, overlay.CharBase, characters));
      // Equal neighbours pass here, since one callsign may have several entries under the same
      // key.
      if (n > 0 && CompareKeys(previous, key) > 0) {
        report_.Error(0, "internal error: index entry " + std::to_string(kFirstEntry + n) +
                             " is out of key order");
        return false;
      }
      // The run is checked one entry past its end. With count 3, the first entry sets `walked` to
      // 1, the next two must continue the run, and the one after must not; that makes `walked` 4
      // and closes it. This comes before the opening of a callsign below, because that same entry
      // may be the next one's first.
      if (open != kNone) {
        const CallsignEntries& callsign = callsigns[open];
        const bool walks_on = ContinuesRoutesOf(key, CallOf(open_first));
        if (walked < callsign.count ? !walks_on : walks_on) return NotFoundWhole(open, open_first);
        if (++walked > callsign.count) open = kNone;
      }
      if (next < callsigns.size() && slot >= 0 && static_cast<std::size_t>(slot) == next_first) {
        report_.Progress("callsigns verified", next, callsigns.size());
        const CallsignEntries& callsign = callsigns[next];
        const std::string_view call = CallOf(next_first);
        const std::int64_t number = kFirstEntry + static_cast<std::int64_t>(n);
        // An equal key just before would make an earlier entry the first match. For a run under
        // equal keys, the last entry must also lie below the probe range's end: from entry 40 with
        // count 3, that is entry 42.
        if (key != call || (n > 0 && CompareKeys(previous, key) >= 0) ||
            (callsign.equal_keys &&
             number + static_cast<std::int64_t>(callsign.count) - 1 >=
                 ProbeRangeEnd(entry_count, number)))
          return NotFoundWhole(next, next_first);
        // Besides runs of equal keys, this takes every 64th callsign and the last: of 130, numbers
        // 0, 64, 128 and 129.
        if (callsign.equal_keys || next % 64 == 0 || next + 1 == callsigns.size()) {
          if (!FoundWithAllRoutes(overlay, buffers, call, callsign, number))
            return NotFoundWhole(next, next_first);
        }
        open = next;
        open_first = next_first;
        walked = 1;
        // Relies on the plan holding the callsigns' entries back to back, in the order of
        // `callsigns`.
        next_first += callsign.count;
        ++next;
      }
      previous = key;
    }
    // A run that ends with the index has no following entry to close it, so `open` may still be
    // set here; only a short count is an error.
    if (next != callsigns.size() || (open != kNone && walked < callsigns[open].count))
      return open != kNone ? NotFoundWhole(open, open_first) : NotFoundWhole(next, next_first);
    report_.Progress("callsigns verified", callsigns.size(), callsigns.size());
    return true;
  }

  // Callsign `callsign`, whose first planned entry is `first_planned`.
  bool NotFoundWhole(std::size_t callsign, std::size_t first_planned) {
    const std::string message = "internal error: callsign '" +
                                std::string(CallOf(first_planned)) +
                                "' would not be found with all its routes";
    const std::uint32_t line = plan_.first_lines[callsign];
    if (line > 0 || plan_.first_places.empty())
      report_.Error(static_cast<int>(line), message);
    else
      report_.Error(0, "route " + std::to_string(plan_.first_places[callsign]) + ": " + message);
    return false;
  }

  // The library's search finds the callsign's first entry, entry `number`,
  // and its walk shows the callsign's routes and no more.
  bool FoundWithAllRoutes(const OpenedOverlay& overlay, ReadBuffers& buffers,
                          std::string_view callsign_view,
                          const CallsignEntries& callsign, std::int64_t number) const {
    const std::string call(callsign_view);
    std::int32_t found = 0;
    std::string key;
    FindIndexEntry(overlay, buffers, call, found, key);
    if (found != number) return false;
    // The route walk is given the key without its marker characters.
    key.erase(std::remove(key.begin(), key.end(), kMarkerText), key.end());
    std::int32_t after = found;
    std::string lines;
    ComposeRouteText(overlay, buffers, call, key, after, lines);
    // `after` must end one past the last route's entry: found at 40 with three routes, it is 43.
    return std::int64_t{after} - found == static_cast<std::int64_t>(callsign.count);
  }

  const PackedFiles& files_;
  const std::string& bytes_;
  const EntryPlan& plan_;
  const IndexLayout& layout_;
  const std::int32_t char_base_;
  BuildReport& report_;
};

}  // namespace

bool VerifyDataFiles(const PackedFiles& files, const std::string& bytes,
                     const EntryPlan& plan, const IndexLayout& layout,
                     std::int32_t char_base, BuildReport& report) {
  return Verifier(files, bytes, plan, layout, char_base, report).Run();
}

}  // namespace pack
}  // namespace korva
