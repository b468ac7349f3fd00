// SPDX-License-Identifier: MIT
#include "examine/pair_check.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <map>
#include <vector>

#include "data/catalogue.h"
#include "data/overlay_reader.h"
#include "data/pair_agreement.h"
#include "format/text_rules.h"
#include "format/field_packing.h"
#include "format/header_fields.h"
#include "format/overlay_layout.h"
#include "lookup/callsign_search.h"
#include "lookup/route_text.h"
#include "pack/list_rules.h"
#include "platform/platform.h"
#include "examine/bounded_catalogue.h"
#include "examine/overlay_access.h"
#include "platform/console.h"

namespace korva {
namespace inspect {
namespace {

// Checks a data directory's catalogue and overlay against each other and against the library's own
// readers, gathering errors, warnings and facts in a report. Run goes from catalogue to overlay,
// header, packer fields, index and regions, and each stage uses members the earlier ones filled. A
// failed catalogue, overlay or header stage stops the rest. The index walk collects the block
// numbers that the region stage later tests for overlaps, and only an index in key order goes on
// to the search and answer size checks.
const std::int32_t kFirstEntry = static_cast<std::int32_t>(kFirstIndexEntry);

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string EntryName(std::int64_t n, const std::string& key) {
  return "entry " + std::to_string(n) + " (key " + Quoted(key) + ")";
}

// One decoded index entry. marker_pos is the offset in `full` of the first character after the
// marker, where an inline route or the block number digits begin.
struct Entry {
  std::string key;
  std::string full;
  std::int32_t marker_pos = 0;
  std::string marker;
};

// A filler entry stands in front of a callsign only to steer the search:
// its key is the key before it and a blank, which no lookup can ask for
// (lookups trim blanks), and it carries an empty inline route.
bool IsFiller(const Entry& entry) {
  // All three conditions are needed: a key ending in a blank that carries route text or another
  // marker is no filler, and CheckEntry then reports it as a key that can never be looked up.
  return !entry.key.empty() && entry.key.back() == ' ' && MarkerIs(entry.marker, kMarkerInline) &&
         entry.full.find_first_not_of(' ', entry.marker_pos) == std::string::npos;
}

bool IsContinuation(const std::string& key) {
  return !key.empty() && key.back() == ':';
}

// Key with one trailing ":" removed, as the composition compares it.
std::string CallOfKey(const std::string& key) {
  return IsContinuation(key) ? key.substr(0, key.size() - 1) : key;
}

// Holds the state of one check of one directory. Run is meant to be called once, since the
// collected blocks and the largest answer are not reset.
class Checker {
 public:
  Checker(const std::string& directory, char separator, CheckReport& report)
      : dir_(directory), report_(report) {
    // Names go to the library's file layer with a backslash, as the
    // library makes them; messages keep the separator the user wrote.
    shown_dir_ = dir_;
    // An empty directory stays empty, so the names are then relative to the current directory.
    // "data/x" becomes "data/x\" for the file layer and "data/x/" in messages.
    if (!dir_.empty() && dir_.back() != '\\' && dir_.back() != '/') {
      dir_ += '\\';
      // Natively always "/"; on Windows the separator the user wrote.
      shown_dir_ += dir_.find('/') != std::string::npos ? '/' : separator;
    }
  }

  void Run() {
    // Nothing is open yet when either of these two stages fails, so returning here leaves no file
    // to close.
    if (!CheckCatalogue()) return;
    if (!OpenOverlay()) return;
    bool header_ok = CheckHeader();
    if (header_ok) {
      // The order matters: CheckPackerFields sets the block counts that CheckIndex compares
      // against, and CheckIndex collects the blocks that CheckRegions lays out.
      CheckPackerFields();
      CheckIndex();
      CheckRegions();
    }
    // Reached after a failed header too, so an overlay that was opened is closed on that path as
    // well.
    Os().Close(source_.File);
  }

 private:
  // Kept up to kKeptProblems of each kind, counted beyond, so that a
  // directory of nothing but faults is reported in small memory.
  void Error(const std::string& text) { Keep(report_.errors, report_.errors_beyond, text); }
  void Warning(const std::string& text) {
    Keep(report_.warnings, report_.warnings_beyond, text);
  }
  static void Keep(std::vector<std::string>& kept, std::int64_t& beyond,
                   const std::string& text) {
    // Once the list is full, further texts are dropped and only their number is kept.
    if (kept.size() < kKeptProblems) kept.push_back(text);
    else ++beyond;
  }
  void Fact(const std::string& text) { report_.facts.push_back(text); }

  bool CheckCatalogue() {
    std::string name = shown_dir_ + kCatalogueName;
    CatalogueFile catalogue;
    ReadCatalogueBounded(dir_ + kCatalogueName, catalogue);
    if (catalogue.status != CatalogueRead::kRead) {
      Error(name + ": " + CatalogueProblem(catalogue));
      return false;
    }
    values_ = catalogue.values;
    Fact(std::string(kCatalogueName) + ": issue " + IssueTextOf(values_.IssueNumber) +
         ", label " + Quoted(values_.IssueLabel) + ", header blocks 0 to " +
         std::to_string(values_.HeaderLast) + " from block " +
         std::to_string(values_.HeaderBase) + ", " +
         std::to_string(values_.EntryCount) + " index entries, text base " +
         std::to_string(values_.TextBase) + ", short base " +
         std::to_string(values_.ShortBase));
    // Both counts are looked at before returning, so one run reports both faults. An empty index
    // is only a warning and the check goes on.
    bool ok = true;
    if (values_.HeaderLast < 0) {
      Error(name + ": header last block " + std::to_string(values_.HeaderLast) +
            " gives no header block to read");
      ok = false;
    }
    if (values_.EntryCount < 0) {
      Error(name + ": negative index entry count " + std::to_string(values_.EntryCount));
      ok = false;
    }
    if (values_.EntryCount == 0) Warning(name + ": the index has no entries");
    return ok;
  }

  bool OpenOverlay() {
    overlay_name_ = shown_dir_ + OverlayFileName(values_.IssueNumber);
    source_ = OpenOverlayForReaders(dir_, values_);
    size_ = source_.Size;
    if (source_.File == kNoFile) {
      Error(overlay_name_ + ": missing, or cannot be opened (lookups answer 302)");
      return false;
    }
    Fact(OverlayFileName(values_.IssueNumber) + ": " + std::to_string(size_) + " bytes");
    return true;
  }

  // True when bytes [position, position + length) (1-based) lie in the file.
  bool InFile(std::int64_t position, std::int64_t length) const {
    // A range ending exactly at the end of the file passes: in 256 bytes, position 129 with length
    // 128 gives 256, while position 130 gives 257 and fails.
    return position >= 1 && position - 1 + length <= size_;
  }

  bool CheckHeader() {
    // The sums are made in 64 bits, so large catalogue values do not overflow before they are
    // compared with the file size. HeaderLast is at least 0 here, as CheckCatalogue stops on less.
    std::int64_t first = kBlockSize * static_cast<std::int64_t>(values_.HeaderBase) + 1;
    std::int64_t blocks = static_cast<std::int64_t>(values_.HeaderLast) + 1;
    if (!InFile(first, blocks * kBlockSize)) {
      Error(overlay_name_ + ": header blocks " + std::to_string(values_.HeaderBase) +
            " to " + std::to_string(values_.HeaderBase + blocks - 1) +
            " do not lie inside the file");
      return false;
    }
    const std::string issue = IssueTextOf(values_.IssueNumber);
    // Runs only after the range test above, so the header is read from blocks known to lie in the
    // file. It also fills overlay_ and buffers_, which every later stage reads through.
    if (OpenOverlayOfPair(values_, source_, overlay_, buffers_) != OverlayOpening::kOpened) {
      Error(overlay_name_ + ": header field 2 is " + Quoted(overlay_.Header[kHeaderIssueField]) +
            ", not the catalogue's issue " + Quoted(issue) + " (lookups answer 302)");
      return false;
    }
    const std::int32_t char_base = overlay_.CharBase;
    Fact("header: issue " + issue + ", character base " + std::to_string(char_base));
    // A digit is a byte from the base up to the base plus 63 (see CheckBlock), so the highest base
    // allowed, 60, puts the digits at bytes 60 to 123.
    if (char_base < 1 || char_base > 60) {
      Error(overlay_name_ + ": header field 15 gives character base " +
            std::to_string(char_base) + "; it must lie within 1 to 60");
      return false;
    }
    return true;
  }

  Entry ReadEntry(std::int32_t n) {
    Entry entry;
    ReadIndexEntry(overlay_, buffers_, n, entry.key, entry.full, entry.marker_pos,
                   buffers_.LastMarker);
    // buffers_ is shared by all reads, and the next one is handed the same LastMarker, so the
    // entry keeps a copy of its own.
    entry.marker = buffers_.LastMarker;
    return entry;
  }

  void CheckBlock(std::int32_t n, const Entry& entry) {
    // An entry without a marker, or with its route inline, names no block, so there is nothing to
    // place in the file.
    if (entry.marker.empty() || MarkerIs(entry.marker, kMarkerInline)) return;
    // Three block number digits must follow the marker within the entry.
    if (entry.marker_pos > static_cast<std::int32_t>(kEntryCharacters) - 3) {
      Error(EntryName(n, entry.key) + ": marker " + Quoted(entry.marker) +
            " at position " + std::to_string(entry.marker_pos) +
            " leaves fewer than three block number digits");
      return;
    }
    std::string digits = entry.full.substr(entry.marker_pos, 3);
    for (char c : digits) {
      // The cast keeps bytes above 127 from turning negative. With base 35, byte 40 is digit 5 and
      // byte 34 is out of range; such an entry is reported once and its block is not recorded.
      int digit = static_cast<unsigned char>(c) - overlay_.CharBase;
      if (digit < 0 || digit > 63) {
        Error(EntryName(n, entry.key) + ": block number digit out of range");
        return;
      }
    }
    std::int32_t block = 0;
    UnpackNumber(digits, overlay_.CharBase, block);
    bool text = MarkerIs(entry.marker, kMarkerText);
    std::int64_t size = text ? kBlockSize : kShortSize;
    std::int64_t base = text ? values_.TextBase : values_.ShortBase;
    // A 1-based position, as InFile expects. With size 100, base 3 and block 2 it is 400, which is
    // byte 399 counted from 0. The block is recorded even when the tests below report it, so
    // CheckRegions sees it too.
    std::int64_t position = size * (block + base - 1);
    (text ? text_blocks_ : short_blocks_).push_back(block);
    // Blocks count from 0, so a block equal to the count is already past the pool. Without counts
    // from the packer's header the limit is INT64_MAX and this never reports.
    if (text ? block >= counted_texts_ : block >= counted_shorts_)
      Error(EntryName(n, entry.key) + ": " + (text ? "text" : "short") + " block " +
            std::to_string(block) + " lies past the " +
            std::to_string(text ? counted_texts_ : counted_shorts_) + " " +
            (text ? "text" : "short") + " blocks that header field " + (text ? "5" : "6") +
            " counts");
    if (!InFile(position, size))
      Error(EntryName(n, entry.key) + ": " + (text ? "text" : "short") + " block " +
            std::to_string(block) + " at byte " + std::to_string(position) +
            " lies outside the file (" + std::to_string(size_) + " bytes)");
  }

  void CheckIndex() {
    std::int64_t count = values_.EntryCount;
    // Entry n starts n entry sizes into the file, so the space before the first entry is taken
    // off. A file as long as 25 and a half entries holds 6 whole ones from entry 19 on; a shorter
    // file can give a negative number, hence the max with 0 below.
    std::int64_t last_in_file = (size_ - kFirstEntry * kEntrySize) / kEntrySize;
    if (count > last_in_file) {
      Error(overlay_name_ + ": the catalogue counts " + std::to_string(count) +
            " index entries, but only " + std::to_string(std::max<std::int64_t>(0, last_in_file)) +
            " lie inside the file");
      count = std::max<std::int64_t>(0, last_in_file);
    }
    // Tested after the cut to what the file holds, so a huge count over a small file is reported
    // only as a wrong count. It must come before the reserve, which would otherwise ask for memory
    // for all of them.
    if (count > kMostIndexEntries) {
      Error(overlay_name_ + ": holds " + std::to_string(count) +
            " index entries; korva reads lists of up to " + std::to_string(kMostIndexEntries));
      return;
    }
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
      std::int32_t n = static_cast<std::int32_t>(kFirstEntry + i);
      Entry entry = ReadEntry(n);
      // The entry before is passed by pointer into the vector; this is sound because the new entry
      // is appended only after the call.
      CheckEntry(n, entry, i > 0 ? &entries.back() : nullptr);
      CheckBlock(n, entry);
      entries.push_back(entry);
    }
    report_.entries_checked = count;
    // Equal neighbours count as ordered, since a callsign may have several entries. Out of order,
    // the search could miss keys that are there, so its results would only repeat the faults
    // CheckEntry has already reported.
    bool ordered = true;
    for (std::size_t i = 1; i < entries.size(); ++i)
      if (CompareKeys(entries[i - 1].key, entries[i].key) > 0) ordered = false;
    if (ordered) CheckReachable(entries);
  }

  void CheckEntry(std::int32_t n, const Entry& entry, const Entry* previous) {
    if (entry.marker.empty())
      Warning(EntryName(n, entry.key) + ": no marker; shown as 'Rec type unknown'");
    if (entry.key.empty()) {
      Error("entry " + std::to_string(n) + ": empty key");
    } else if (!IsFiller(entry) &&
               LookedUpCallsign(CallOfKey(entry.key)) != CallOfKey(entry.key)) {
      Error(EntryName(n, entry.key) +
            ": can never be looked up (a lookup trims blanks and upper-cases)");
    }
    if (!previous) {
      if (IsContinuation(entry.key))
        Error(EntryName(n, entry.key) + ": continuation entry is the first entry");
      return;
    }
    // Only a falling key is a fault; the same key twice is allowed.
    if (CompareKeys(previous->key, entry.key) > 0)
      Error(EntryName(n, entry.key) + ": out of order after " + Quoted(previous->key));
    // "W1AW:" may follow "W1AW" or another "W1AW:", since both give the same callsign once the ":"
    // is cut. Anything else in front would leave it outside the run of entries its answer is made
    // from.
    if (IsContinuation(entry.key) && CallOfKey(previous->key) != CallOfKey(entry.key))
      Error(EntryName(n, entry.key) + ": continuation entry does not follow an entry of " +
            Quoted(CallOfKey(entry.key)) + " (the entry before it has key " +
            Quoted(previous->key) + ")");
  }

  // Every callsign must be found by the library's own search, and found at
  // its first entry: the answer shows that entry and the ones after it.
  void CheckReachable(const std::vector<Entry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string& key = entries[i].key;
      // Passes over keys a lookup does not ask for; those that are faults were reported by
      // CheckEntry.
      if (key.empty() || IsContinuation(key) || LookedUpCallsign(key) != key ||
          IsFiller(entries[i]))
        continue;
      // For a repeated key only the first entry is the right landing place, so the later ones are
      // not searched for.
      if (i > 0 && entries[i - 1].key == key) continue;
      std::int32_t n = static_cast<std::int32_t>(kFirstEntry + i);
      std::int32_t found = 0;
      std::string found_key;
      FindIndexEntry(overlay_, buffers_, key, found, found_key);
      // Entry numbers start well above 0, so 0 can stand for not found.
      if (found == 0)
        Error(EntryName(n, key) + ": not found by the search");
      else if (found != n)
        Error(EntryName(n, key) + ": the search lands on entry " +
              std::to_string(found) + ", so the answer leaves out entry " +
              std::to_string(n));
      else
        CheckAnswerSize(key, found, found_key);
    }
    // The not-found answer belongs to no entry, so it is measured once, after the loop. The
    // summary made there then covers the found answers too.
    CheckNotFoundSize();
  }

  // The answer a host gets, title line and NUL included, must fit the
  // size the hosting guide promises for lists packed here. The full
  // answer is the longest of the two modes (it only turns " - " into a
  // line end), so that is the one measured.
  std::size_t TitleBytes() const {
    return std::strlen("Korva QSL Manager List, Issue ") + IssueTextOf(values_.IssueNumber).size() +
           2 + values_.IssueLabel.size() + 2;
  }
  void CheckAnswerSize(const std::string& call, std::int32_t found, std::string key) {
    key.erase(std::remove(key.begin(), key.end(), '>'), key.end());
    std::string lines;
    ComposeRouteText(overlay_, buffers_, call, key, found, lines);
    const std::size_t bytes = TitleBytes() + lines.size() + 1;
    // On a tie the callsign met first is kept, so the summary names the earliest in index order.
    if (bytes > largest_answer_) {
      largest_answer_ = bytes;
      largest_call_ = call;
    }
    if (bytes > pack::kMaxAnswerBytes)
      Error("the answer for " + Quoted(call) + " takes " + std::to_string(bytes) +
            " bytes, more than the " + std::to_string(pack::kMaxAnswerBytes) +
            " a host's answer buffer is promised (docs/hosting.md)");
  }
  void CheckNotFoundSize() {
    std::string lines;
    std::int32_t none = 0;
    // The asked callsign is part of what can make this answer long, so the longest one allowed is
    // used, with entry 0 and an empty key for no match.
    ComposeRouteText(overlay_, buffers_, std::string(pack::kMaxAskedCallsign, 'X'), "", none, lines);
    const std::size_t bytes = TitleBytes() + lines.size() + 1;
    if (bytes > largest_answer_) {
      largest_answer_ = bytes;
      // An empty callsign marks the not-found answer as the largest, which is how the summary
      // below tells the two cases apart.
      largest_call_.clear();
    }
    if (bytes > pack::kMaxAnswerBytes)
      Error("the not-found answer for a callsign of " +
            std::to_string(pack::kMaxAskedCallsign) + " characters takes " +
            std::to_string(bytes) + " bytes, more than the " +
            std::to_string(pack::kMaxAnswerBytes) +
            " a host's answer buffer is promised (docs/hosting.md): the label is too long");
    Fact("largest answer: " + std::to_string(largest_answer_) + " bytes" +
         (largest_call_.empty() ? std::string(" (not found, for a callsign of ") +
                                      std::to_string(pack::kMaxAskedCallsign) + " characters)"
                                : " (" + largest_call_ + ")") +
         ", of at most " + std::to_string(pack::kMaxAnswerBytes));
  }

  // Overlays the packer wrote (header field 1) count their index entries,
  // text blocks and short blocks in header fields 3, 5 and 6; a catalogue
  // of another pack does not match them. Other overlays' fields 3 to 14
  // mean nothing here.
  void CheckPackerFields() {
    // Returning here leaves both block counts at INT64_MAX, which turns off the count test in
    // CheckBlock.
    if (overlay_.Header[kHeaderFormatField] != kPackerFormatName) return;
    std::int64_t entries = 0, texts = 0, shorts = 0;
    if (!CountField(kHeaderEntryCountField, "index entries", entries) || !CountField(kHeaderTextBlockCountField, "text blocks", texts) ||
        !CountField(kHeaderShortBlockCountField, "short blocks", shorts))
      return;
    // Stored only when all three fields are good counts, so one bad field never leaves a limit
    // from half a set.
    counted_texts_ = texts;
    counted_shorts_ = shorts;
    if (entries != values_.EntryCount)
      Error(overlay_name_ + ": header field 3 counts " + std::to_string(entries) +
            " index entries, the catalogue " + std::to_string(values_.EntryCount) +
            ": the catalogue and the overlay come from different packs");
    RegionInFile("text", kBlockSize, values_.TextBase, texts, kHeaderTextBlockCountField);
    RegionInFile("short", kShortSize, values_.ShortBase, shorts, kHeaderShortBlockCountField);
  }

  bool CountField(int field, const char* what, std::int64_t& count) {
    const std::string& text = overlay_.Header[field];
    // At most ten digits and nothing else: "-1", "12a" and an empty field are refused, and the
    // largest value, 9999999999, fits the 64-bit count, so the conversion below cannot throw.
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
      Error(overlay_name_ + ": header field " + std::to_string(field) + " is " +
            Quoted(text) + ", not a count of " + what);
      return false;
    }
    count = std::stoll(text);
    return true;
  }

  // Blocks 0 to count - 1 of a pool whose block n lies at byte
  // size * (n + base - 1) - 1 must lie inside the file.
  void RegionInFile(const char* pool, std::int64_t size, std::int32_t base, std::int64_t count,
                    int field) {
    // A pool without blocks takes no bytes, so its base may be anything.
    if (count == 0) return;
    const std::int64_t first = size * (static_cast<std::int64_t>(base) - 1);  // 1-based
    // The last byte, 1-based and included: size 100, base 3 and count 4 give bytes 200 to 599.
    const std::int64_t end = first - 1 + size * count;
    if (first >= 1 && end <= size_) return;
    Error(overlay_name_ + ": the " + std::to_string(count) + " " + pool +
          " blocks that header field " + std::to_string(field) + " counts, from the " +
          pool + " base " +
          std::to_string(base) + " of the catalogue, take bytes " + std::to_string(first) +
          " to " + std::to_string(end) + " but the file has " + std::to_string(size_));
  }

  // The header, the index and every block an entry names must not share a
  // byte: a block written over the index, or two pools over each other,
  // answer with another callsign's route.
  struct Region {
    std::int64_t first, end;  // bytes [first, end), from 0
    std::string name;
  };
  void CheckRegions() {
    std::vector<Region> regions;
    // Offsets count from 0 here, unlike the 1-based positions of InFile.
    const std::int64_t header_first = kBlockSize * static_cast<std::int64_t>(values_.HeaderBase);
    regions.push_back({header_first,
                       header_first + kBlockSize * (static_cast<std::int64_t>(values_.HeaderLast) + 1),
                       "the header"});
    if (values_.EntryCount > 0)
      regions.push_back({kEntrySize * kFirstEntry,
                         kEntrySize * (kFirstEntry + static_cast<std::int64_t>(values_.EntryCount)),
                         "the index"});
    AddBlocks(text_blocks_, kBlockSize, values_.TextBase, "text block ", regions);
    AddBlocks(short_blocks_, kShortSize, values_.ShortBase, "short block ", regions);
    // With the regions in order of their first byte, one pass finds the overlaps without comparing
    // every pair.
    std::sort(regions.begin(), regions.end(),
              [](const Region& a, const Region& b) { return a.first < b.first; });
    // One report per pair of kinds, with the first case and a count.
    std::map<std::string, std::pair<std::string, std::int64_t>> overlaps;
    // The region reaching furthest so far, not simply the one before. With [0, 100), [10, 20) and
    // [30, 40), the third lies clear of the second but inside the first, and a neighbour test
    // would miss it.
    std::size_t widest = 0;
    for (std::size_t i = 1; i < regions.size(); ++i) {
      const Region& a = regions[widest];
      const Region& b = regions[i];
      // The ends are exclusive, so a region starting right where another stops does not overlap
      // it.
      if (b.first < a.end) {
        // The two kinds are put in alphabetical order, so text over short and short over text are
        // counted under one key.
        std::string kinds = std::min(Kind(a.name), Kind(b.name)) + "/" +
                            std::max(Kind(a.name), Kind(b.name));
        auto& found = overlaps[kinds];
        // Only the first case is spelled out. The count includes it, so the message takes one off
        // for the "more such overlaps".
        if (found.second++ == 0)
          found.first = a.name + " (bytes " + std::to_string(a.first) + " to " +
                        std::to_string(a.end - 1) + ") and " + b.name + " (bytes " +
                        std::to_string(b.first) + " to " + std::to_string(b.end - 1) + ")";
      }
      // Updated after the comparison, so a region is never tested against itself.
      if (b.end > regions[widest].end) widest = i;
    }
    for (const auto& overlap : overlaps)
      Error(overlay_name_ + ": " + overlap.second.first + " overlap" +
            (overlap.second.second > 1
                 ? " (and " + std::to_string(overlap.second.second - 1) + " more such overlaps)"
                 : std::string()) +
            "; check the catalogue's bases");
  }

  static std::string Kind(const std::string& name) {
    // Drops the block number, "text block 7" giving "text", so that overlaps are grouped by pool.
    // The header and the index keep their names.
    return name.compare(0, 4, "text") == 0 ? "text" : name.compare(0, 5, "short") == 0 ? "short" : name;
  }

  static void AddBlocks(std::vector<std::int32_t> blocks, std::int64_t size, std::int32_t base,
                        const char* name, std::vector<Region>& regions) {
    // Works on its own copy. Several entries may name the same block, and without removing the
    // repeats that block would be reported as overlapping itself.
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    for (std::int32_t n : blocks) {
      // The final -1 turns the 1-based position CheckBlock uses into an offset from 0, as the
      // header and index regions have.
      const std::int64_t first = size * (static_cast<std::int64_t>(n) + base - 1) - 1;
      regions.push_back({first, first + size, name + std::to_string(n)});
    }
  }

  std::string dir_;
  std::string shown_dir_;
  // Held by reference, so the caller's report must outlive the checker.
  CheckReport& report_;
  CatalogueValues values_;
  // Its File is closed by Run, not by a destructor.
  OverlaySource source_;
  OpenedOverlay overlay_;
  ReadBuffers buffers_;
  std::string overlay_name_;
  // Taken once at the open; all range tests compare with this value.
  std::int64_t size_ = 0;
  // The pools' block counts from the header of a packer's overlay, and the
  // blocks the entries name.
  std::int64_t counted_texts_ = INT64_MAX, counted_shorts_ = INT64_MAX;
  // In index order and with repeats, as the entries name them.
  std::vector<std::int32_t> text_blocks_, short_blocks_;
  std::size_t largest_answer_ = 0;
  std::string largest_call_;
};

}  // namespace

// Findings are added to `report`, which is not cleared first, so a caller wanting only this
// directory's results passes a fresh one.
void CheckDataDirectory(const std::string& directory, char separator,
                        CheckReport& report) {
  Checker(directory, separator, report).Run();
}

}  // namespace inspect
}  // namespace korva
