#include "pack/data_files.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "data/field_packing.h"
#include "data/overlay_layout.h"
#include "data/overlay_reader.h"
#include "lookup/callsign_search.h"
#include "lookup/route_text.h"
#include "pack/entry_encoding.h"
#include "pack/index_layout.h"
#include "pack/list_rules.h"

namespace korva {
namespace pack {

const char kOverlayFormatName[] = "KORVA OVERLAY";

namespace {

// Three base-64 digits address blocks 0 to 262143.
const std::int64_t kMaxBlocks = 64 * 64 * 64;
// Header blocks must end before entry 19 at offset 247.
const std::int64_t kMaxHeaderBlocks = 4;
const std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

class Builder {
 public:
  Builder(const RouteList& list, const std::string& source, PackedFiles& files,
          std::vector<std::string>& errors, const PackProgress* progress)
      : list_(list), source_(source), files_(files), errors_(errors), progress_(progress) {}

  bool Run() {
    CheckSettings();
    std::vector<std::string> calls;
    std::vector<std::size_t> order;
    CheckRoutes(calls, order);
    PlanEntries(calls, order);
    if (!errors_.empty()) return false;
    if (!LayOutIndex(planned_, callsigns_, list_.char_base, index_)) {
      Error(0, "no index layout found that the search can use");
      return false;
    }
    if (!AssignBlocks() || !PlaceRegions()) return false;
    WriteOverlay();
    WriteCatalogue();
    return Verify(calls, order);
  }

 private:
  // Reports progress at the start of a stage and every 4096 items.
  void Report(const char* stage, std::size_t done, std::size_t total) const {
    if (progress_ && *progress_ && (done % 4096 == 0 || done == total))
      (*progress_)(stage, static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
  }

  void Error(int line, const std::string& message) {
    errors_.push_back(source_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " +
                      message);
  }
  int LineOf(std::size_t route) const {
    return list_.routes[route].line;
  }
  void RouteError(std::size_t route, const std::string& message) {
    if (LineOf(route) > 0)
      Error(LineOf(route), message);
    else
      Error(0, "route " + std::to_string(route + 1) + ": " + message);
  }

  void CheckSettings() {
    if (list_.issue < 0) Error(0, "no issue number");
    std::string problem = LabelProblem(list_.label);
    if (!problem.empty()) Error(0, problem);
    problem = CharBaseProblem(list_.char_base);
    if (!problem.empty()) Error(0, problem);
  }

  // Upper-cases the callsigns, checks them and the route texts, and sorts
  // the routes by callsign, keeping the list's order within one callsign.
  void CheckRoutes(std::vector<std::string>& calls, std::vector<std::size_t>& order) {
    if (!errors_.empty()) return;  // the character base decides the rest
    calls.resize(list_.routes.size());
    for (std::size_t i = 0; i < list_.routes.size(); ++i) {
      Report("routes checked", i, list_.routes.size());
      const Route& route = list_.routes[i];
      calls[i] = UpperCaseCallsign(route.callsign);
      std::string problem = CallsignProblem(calls[i], list_.char_base);
      if (!problem.empty()) {
        RouteError(i, problem);
        bad_callsigns_.insert(calls[i]);
      }
      if (route.text.empty() || route.text.front() == ' ' || route.text.back() == ' ')
        RouteError(i, "route of '" + route.callsign + "' is empty or not trimmed");
    }
    order.resize(calls.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // std::string orders bytes as unsigned values, shorter first: the
    // library's key order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return calls[a] < calls[b]; });
  }

  // Plans the entries of each callsign under continuation keys where they
  // stay beside the callsign's first entry, else under equal keys.
  void PlanEntries(const std::vector<std::string>& calls, const std::vector<std::size_t>& order) {
    if (calls.empty() && !errors_.empty()) return;  // the settings were refused
    planned_.reserve(order.size());
    for (std::size_t begin = 0; begin < order.size();) {
      const std::string& call = calls[order[begin]];
      std::size_t end = begin + 1;
      while (end < order.size() && calls[order[end]] == call) ++end;
      if (bad_callsigns_.count(call)) {  // already reported
        begin = end;
        continue;
      }
      if (end - begin > kMaxRoutesPerCallsign) {
        // Every answer must fit the size the hosting guide promises.
        RouteError(order[begin + kMaxRoutesPerCallsign],
                   "callsign '" + call + "' has " + std::to_string(end - begin) +
                       " routes; an answer shows at most " +
                       std::to_string(kMaxRoutesPerCallsign) +
                       " (so that it fits the " + std::to_string(kMaxAnswerBytes) +
                       " bytes a host's answer buffer needs), this is the first route past them");
        begin = end;
        continue;
      }
      const std::string continuation = call + ":";
      bool adjacent = end == order.size() || !(calls[order[end]] < continuation);
      // A NOT-via line and a route beginning "- " show the entry's key; under
      // equal keys they read "K1A is NOT via ..." whatever else is in the
      // list, where a continuation key would show as "K1A: is NOT via ...".
      for (std::size_t i = begin + 1; i < end && adjacent; ++i)
        if (ShowsKey(list_.routes[order[i]])) adjacent = false;

      CallsignEntries entries;
      entries.first = planned_.size();
      entries.count = end - begin;
      bool planned = false;
      if (adjacent) planned = PlanCallsign(call, continuation, order, begin, end, false);
      if (!planned) {
        planned_.resize(entries.first);
        entries.equal_keys = entries.count > 1;
        PlanCallsign(call, call, order, begin, end, true);
      }
      callsigns_.push_back(entries);
      begin = end;
    }
  }

  static bool ShowsKey(const Route& route) {
    return route.not_via || route.text.compare(0, 2, "- ") == 0;
  }

  // Plans routes order[begin..end) under `call` and then `further`; with
  // `report` the reasons of failure are errors, else a failure is quiet.
  bool PlanCallsign(const std::string& call, const std::string& further,
                    const std::vector<std::size_t>& order, std::size_t begin,
                    std::size_t end, bool report) {
    bool ok = true;
    for (std::size_t i = begin; i < end; ++i) {
      PlannedEntry entry;
      std::string problem =
          PlanRouteEntry(i == begin ? call : further, list_.routes[order[i]],
                         list_.char_base, entry);
      if (!problem.empty()) {
        ok = false;
        if (!report) return false;
        RouteError(order[i], problem);
        continue;
      }
      entry.planned_at = static_cast<std::int64_t>(planned_.size());
      planned_.push_back(entry);
    }
    return ok;
  }

  bool AssignBlocks() {
    std::unordered_map<std::string, std::int32_t> text_numbers, short_numbers;
    for (PlannedEntry& entry : index_) {
      if (entry.kind == EntryKind::kTextBlock)
        entry.block = Number(text_numbers, text_blocks_, entry.payload);
      else if (entry.kind == EntryKind::kShortBlock || entry.kind == EntryKind::kNotVia)
        entry.block = Number(short_numbers, short_blocks_, entry.payload);
    }
    bool ok = true;
    if (static_cast<std::int64_t>(text_blocks_.size()) > kMaxBlocks) {
      Error(0, "the list needs " + std::to_string(text_blocks_.size()) +
                   " different text blocks (routes of more than 12 characters or with "
                   "characters outside the short alphabet); block numbers reach only " +
                   std::to_string(kMaxBlocks));
      ok = false;
    }
    if (static_cast<std::int64_t>(short_blocks_.size()) > kMaxBlocks) {
      Error(0, "the list needs " + std::to_string(short_blocks_.size()) +
                   " different short blocks; block numbers reach only " +
                   std::to_string(kMaxBlocks));
      ok = false;
    }
    return ok;
  }

  static std::int32_t Number(std::unordered_map<std::string, std::int32_t>& numbers,
                             std::vector<std::string>& blocks,
                             const std::string& payload) {
    auto found = numbers.emplace(payload, static_cast<std::int32_t>(blocks.size()));
    if (found.second) blocks.push_back(payload);
    return found.first->second;
  }

  bool PlaceRegions() {
    const std::int64_t entries = static_cast<std::int64_t>(index_.size());
    const std::int64_t index_end = kEntrySize * (kFirstEntry + entries);
    // Text block 0 starts at 56 * (TextBase - 1) - 1, at or after the index.
    const std::int64_t text_base = CeilDiv(index_end + 1, kBlockSize) + 1;
    const std::int64_t texts = static_cast<std::int64_t>(text_blocks_.size());
    const std::int64_t text_end = kBlockSize * (texts + text_base - 1) - 1;
    const std::int64_t short_base = CeilDiv(text_end + 1, kShortSize) + 1;
    const std::int64_t shorts = static_cast<std::int64_t>(short_blocks_.size());
    file_size_ = std::max(text_end, kShortSize * (shorts + short_base - 1) - 1);
    if (entries + kFirstEntry - 1 > kInt32Max || short_base > kInt32Max) {
      Error(0, "the list is too large: its index entries or block bases pass the "
               "32-bit numbers of the catalogue");
      return false;
    }
    files_.values.IssueNumber = list_.issue;
    files_.values.IssueLabel = list_.label;
    files_.values.EntryCount = static_cast<std::int32_t>(entries);
    files_.values.TextBase = static_cast<std::int32_t>(text_base);
    files_.values.ShortBase = static_cast<std::int32_t>(short_base);
    files_.values.HeaderBase = 0;
    return true;
  }

  // Fields 1 to 18, each ended by a NUL, in as few 64-character blocks as
  // they need. Only field 1 holds letters, so the 64th character of every
  // block, which has no bit 6, is below 64.
  std::string HeaderText() const {
    std::string fields[kHeaderFields + 1];
    fields[1] = kOverlayFormatName;
    fields[2] = IssueTextOf(list_.issue);
    fields[3] = std::to_string(index_.size());
    fields[4] = std::to_string(planned_.size());
    fields[5] = std::to_string(text_blocks_.size());
    fields[6] = std::to_string(short_blocks_.size());
    fields[15] = std::to_string(list_.char_base);
    std::string text;
    for (int j = 1; j <= kHeaderFields; ++j) {
      text += fields[j];
      text += '\0';
    }
    const std::int64_t block_characters = static_cast<std::int64_t>(kBlockCharacters);
    text.resize(static_cast<std::size_t>(
                    CeilDiv(static_cast<std::int64_t>(text.size()), block_characters) *
                    block_characters),
                '\0');
    return text;
  }

  void Put(std::int64_t offset, const std::uint8_t* bytes, std::size_t count) {
    std::memcpy(&files_.overlay[static_cast<std::size_t>(offset)], bytes, count);
  }

  void WriteOverlay() {
    files_.overlay.assign(static_cast<std::size_t>(file_size_), '\0');
    std::string header = HeaderText();
    const std::int64_t header_blocks =
        static_cast<std::int64_t>(header.size() / kBlockCharacters);
    files_.values.HeaderLast = static_cast<std::int32_t>(header_blocks - 1);
    for (std::int64_t i = 0; i < header_blocks && i < kMaxHeaderBlocks; ++i) {
      std::uint8_t block[kBlockSize];
      PackText(header.substr(static_cast<std::size_t>(i) * kBlockCharacters, kBlockCharacters),
               block);
      Put(kBlockSize * i, block, sizeof block);
    }
    for (std::size_t k = 0; k < index_.size(); ++k) {
      std::uint8_t entry[kEntrySize];
      EncodeEntry(index_[k], list_.char_base, entry);
      Put(kEntrySize * (kFirstEntry + static_cast<std::int64_t>(k)), entry, sizeof entry);
    }
    for (std::size_t n = 0; n < text_blocks_.size(); ++n) {
      std::uint8_t block[kBlockSize];
      PackText(text_blocks_[n], block);
      Put(kBlockSize * (static_cast<std::int64_t>(n) + files_.values.TextBase - 1) - 1, block,
          sizeof block);
    }
    for (std::size_t n = 0; n < short_blocks_.size(); ++n) {
      std::uint8_t block[kShortSize];
      PackShortText(short_blocks_[n], list_.char_base, block);
      Put(kShortSize * (static_cast<std::int64_t>(n) + files_.values.ShortBase - 1) - 1, block,
          sizeof block);
    }
    files_.overlay_name = OverlayFileName(list_.issue);
    files_.callsigns = static_cast<std::int64_t>(callsigns_.size());
    files_.routes = static_cast<std::int64_t>(planned_.size());
    files_.fillers = static_cast<std::int64_t>(index_.size() - planned_.size());
    files_.text_blocks = static_cast<std::int64_t>(text_blocks_.size());
    files_.short_blocks = static_cast<std::int64_t>(short_blocks_.size());
  }

  // The seven values on one line, the label quoted so that it may hold
  // commas, then a line that nothing reads, which also keeps the file
  // above the 40 bytes a usable catalogue needs.
  void WriteCatalogue() {
    const CatalogueValues& v = files_.values;
    files_.catalogue = std::to_string(v.IssueNumber) + ",\"" + v.IssueLabel + "\"," +
                       std::to_string(v.HeaderLast) + "," + std::to_string(v.EntryCount) +
                       "," + std::to_string(v.TextBase) + "," + std::to_string(v.ShortBase) +
                       "," + std::to_string(v.HeaderBase) + "\r\n" +
                       "Korva catalogue: issue, label, last header block, index entries, "
                       "text block base, short block base, header base.\r\n";
  }

  // Reads back what was written the way the library reads it: the
  // catalogue's values, the header, and for every callsign the library's
  // own search and composition over the overlay's bytes.
  bool Verify(const std::vector<std::string>& calls, const std::vector<std::size_t>& order) {
    CatalogueValues read;
    ParseCatalogueText(files_.catalogue, read);
    const CatalogueValues& v = files_.values;
    if (read.IssueNumber != v.IssueNumber || read.IssueLabel != v.IssueLabel ||
        read.HeaderLast != v.HeaderLast || read.EntryCount != v.EntryCount ||
        read.TextBase != v.TextBase || read.ShortBase != v.ShortBase ||
        read.HeaderBase != v.HeaderBase) {
      Error(0, "internal error: the catalogue written does not read back");
      return false;
    }
    OverlayReader overlay;
    AttachOverlayBytes(overlay, files_.overlay);
    TakeCatalogueRegions(read, overlay);
    ReadOverlayHeader(overlay, read.HeaderLast);
    overlay.CharBase = CharBaseOf(overlay.Header[15]);
    if (overlay.Header[2] != IssueTextOf(read.IssueNumber) ||
        overlay.CharBase != list_.char_base) {
      Error(0, "internal error: the overlay header written does not read back");
      return false;
    }
    for (std::size_t k = 0; k < callsigns_.size(); ++k) {
      Report("callsigns verified", k, callsigns_.size());
      const CallsignEntries& callsign = callsigns_[k];
      const std::string& call = calls[order[callsign.first]];
      if (!FoundWithAllRoutes(overlay, call, callsign)) {
        RouteError(order[callsign.first],
                   "internal error: callsign '" + call + "' would not be found with all its routes");
        return false;
      }
    }
    return true;
  }

  // The search finds the callsign's first entry, and the composition shows
  // its routes and no more.
  bool FoundWithAllRoutes(OverlayReader& overlay, const std::string& call,
                          const CallsignEntries& callsign) const {
    std::int32_t found = 0;
    std::string key;
    FindIndexEntry(overlay, call, found, key);
    if (found == 0 || index_[static_cast<std::size_t>(found - kFirstEntry)].planned_at !=
                          static_cast<std::int64_t>(callsign.first))
      return false;
    key.erase(std::remove(key.begin(), key.end(), '>'), key.end());
    std::int32_t after = found;
    std::string lines;
    ComposeRouteText(overlay, call, key, after, lines);
    return std::int64_t{after} - found == static_cast<std::int64_t>(callsign.count);
  }

  const RouteList& list_;
  const std::string& source_;
  PackedFiles& files_;
  std::vector<std::string>& errors_;
  const PackProgress* progress_;

  std::unordered_set<std::string> bad_callsigns_;
  std::vector<PlannedEntry> planned_;
  std::vector<CallsignEntries> callsigns_;
  std::vector<PlannedEntry> index_;
  std::vector<std::string> text_blocks_, short_blocks_;
  std::int64_t file_size_ = 0;
};

}  // namespace

bool BuildDataFiles(const RouteList& list, const std::string& source,
                    PackedFiles& files, std::vector<std::string>& errors,
                    const PackProgress* progress) {
  files = PackedFiles();
  std::vector<std::string> found;
  Builder builder(list, source, files, found, progress);
  bool ok = builder.Run();
  errors.insert(errors.end(), found.begin(), found.end());
  if (!ok) files = PackedFiles();
  return ok;
}

}  // namespace pack
}  // namespace korva
