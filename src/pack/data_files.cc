// SPDX-License-Identifier: MIT
#include "pack/data_files.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "data/overlay_reader.h"
#include "data/overlay_opening.h"
#include "data/text_rules.h"
#include "format/field_packing.h"
#include "format/header_fields.h"
#include "format/index_entry.h"
#include "format/overlay_layout.h"
#include "lookup/callsign_search.h"
#include "lookup/route_text.h"
#include "pack/entry_encoding.h"
#include "pack/index_layout.h"
#include "pack/list_rules.h"
#include "pack/route_table.h"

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
  // The builder upper-cases the callsigns of `list` where they lie; with
  // `reorder` it puts the routes in key order once they are sorted, so that
  // every later pass reads them in turn (for a list whose routes all have
  // lines: messages then name the line, not the route's place).
  Builder(RouteTable& list, bool reorder, const std::string& source, PackedFiles& files,
          std::vector<std::string>& errors, const PackProgress* progress)
      : list_(list), reorder_(reorder), source_(source), files_(files), errors_(errors),
        progress_(progress) {}

  bool Run() {
    CheckSettings();
    {
      std::vector<std::uint32_t> order;
      CheckRoutes(order);
      if (reorder_ && errors_.empty()) PutInOrder(order);
      PlanEntries(order);
    }
    if (!errors_.empty()) return false;
    LetRoutesGo();
    if (static_cast<std::int64_t>(planned_.size()) + kFirstEntry - 1 > kInt32Max) {
      Error(0, "the list is too large: its index entries pass the 32-bit numbers of the "
               "catalogue");
      return false;
    }
    const PlannedKey key_of = [this](std::int64_t planned) {
      return KeyOf(planned_[static_cast<std::size_t>(planned)]);
    };
    if (!LayOutIndex(callsigns_, key_of, list_.char_base, layout_)) {
      Error(0, "no index layout found that the search can use");
      return false;
    }
    if (!AssignBlocks() || !PlaceRegions()) return false;
    WriteOverlay();
    WriteCatalogue();
    return Verify();
  }

 private:
  // One planned route: which route of the list, how it is stored, its
  // block number, and whether its key is the callsign and ":" (a
  // continuation) rather than the callsign. Kept to eight bytes: a list has
  // a million of them. Once the routes are let go (LetRoutesGo), `route`
  // is where the route's text lies in the list's bytes, its callsign right
  // in front of it, and the two sizes say how long they are. A list that
  // needs more blocks than the 262144 three digits reach is refused before
  // a block number is written, so 18 bits hold every number written.
  struct PlannedRoute {
    std::uint32_t route;
    std::uint32_t block : 18;
    std::uint32_t kind_code : 3;
    std::uint32_t continuation : 1;
    std::uint32_t text_size : 6;
    std::uint32_t callsign_size : 4;
    EntryKind Kind() const { return static_cast<EntryKind>(kind_code); }
    bool InShortBlock() const {
      return Kind() == EntryKind::kShortBlock || Kind() == EntryKind::kNotVia;
    }
  };
  static_assert(sizeof(PlannedRoute) == 8, "a planned route is 8 bytes");
  static std::uint32_t BlockField(std::size_t number) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(number, (1u << 18) - 1));
  }

  // The callsign of route `route`, upper-cased once the routes are checked.
  std::string_view Call(std::size_t route) const { return list_.Callsign(route); }
  std::string_view CallOf(const PlannedRoute& planned) const {
    if (routes_let_go_)
      return std::string_view(list_.Bytes().data() + planned.route - planned.callsign_size,
                              planned.callsign_size);
    return Call(planned.route);
  }
  std::string KeyOf(const PlannedRoute& planned) const {
    std::string key(CallOf(planned));
    if (planned.continuation) key += ':';
    return key;
  }
  std::string_view TextOf(const PlannedRoute& planned) const {
    if (routes_let_go_)
      return std::string_view(list_.Bytes().data() + planned.route, planned.text_size);
    return list_.Text(planned.route);
  }

  // Reports progress at the start of a stage and every 4096 items.
  void Report(const char* stage, std::size_t done, std::size_t total) const {
    if (progress_ && *progress_ && (done % 4096 == 0 || done == total))
      (*progress_)(stage, static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
  }

  void Error(int line, const std::string& message) {
    errors_.push_back(source_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " +
                      message);
  }
  int LineOf(std::size_t route) const { return list_.Line(route); }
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
  void CheckRoutes(std::vector<std::uint32_t>& order) {
    if (!errors_.empty()) return;  // the character base decides the rest
    if (list_.size() > std::numeric_limits<std::uint32_t>::max()) {
      Error(0, "the list has more routes than the index can hold");
      return;
    }
    for (std::size_t i = 0; i < list_.size(); ++i) {
      Report("routes checked", i, list_.size());
      const std::string_view given = list_.Callsign(i);
      // A callsign with a lower-case letter is upper-cased where it lies,
      // once its messages are made (they show it as given).
      const bool lower = std::any_of(given.begin(), given.end(),
                                     [](char c) { return c >= 'a' && c <= 'z'; });
      const std::string upper = lower ? UpperCaseCallsign(std::string(given)) : std::string();
      const std::string_view call = lower ? std::string_view(upper) : given;
      std::string problem = CallsignProblem(call, list_.char_base);
      if (!problem.empty()) {
        RouteError(i, problem);
        bad_callsigns_.insert(std::string(call));
      }
      const std::string_view text = list_.Text(i);
      if (text.empty() || text.front() == ' ' || text.back() == ' ')
        RouteError(i, "route of '" + std::string(given) + "' is empty or not trimmed");
      if (lower) upper.copy(list_.CallsignBytes(i), upper.size());
    }
    SortByCallsign(order);
  }

  // The routes in key order of their callsigns (unsigned bytes, shorter
  // first: the library's key order), the list's order kept within a
  // callsign. A counting pass by the first two bytes puts every route
  // number into its bucket in one sweep; each bucket, a few thousand routes
  // at most as a rule, is then sorted on its own by the next eight bytes
  // (zeros past the callsign's end) and the length, which orders callsigns
  // of up to ten bytes exactly; only longer ones with the same ten bytes
  // are compared as texts.
  void SortByCallsign(std::vector<std::uint32_t>& order) const {
    const std::size_t routes = list_.size();
    const auto bucket_of = [this](std::size_t route) {
      const std::string_view call = Call(route);
      const unsigned first = call.size() > 0 ? static_cast<unsigned char>(call[0]) : 0u;
      const unsigned second = call.size() > 1 ? static_cast<unsigned char>(call[1]) : 0u;
      return (first << 8) | second;
    };
    std::vector<std::uint32_t> starts((1u << 16) + 1, 0);
    for (std::size_t i = 0; i < routes; ++i) ++starts[bucket_of(i) + 1];
    for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    order.resize(routes);
    {
      std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
      for (std::size_t i = 0; i < routes; ++i)
        order[next[bucket_of(i)]++] = static_cast<std::uint32_t>(i);
    }
    struct Sorted {
      std::uint64_t word;
      std::uint32_t length, route;
    };
    const auto before = [this](const Sorted& a, const Sorted& b) {
      if (a.word != b.word) return a.word < b.word;
      if (a.length > 10 || b.length > 10) {
        const int order = Call(a.route).compare(Call(b.route));
        if (order != 0) return order < 0;
      } else if (a.length != b.length) {
        return a.length < b.length;
      }
      return a.route < b.route;
    };
    std::vector<Sorted> bucket;
    for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
      const std::size_t begin = starts[b], end = starts[b + 1];
      if (end - begin < 2) continue;
      bucket.resize(end - begin);
      for (std::size_t i = begin; i < end; ++i) {
        const std::string_view call = Call(order[i]);
        std::uint64_t word = 0;
        for (std::size_t k = 2; k < 10; ++k)
          word = (word << 8) | (k < call.size() ? static_cast<unsigned char>(call[k]) : 0u);
        const std::size_t length = std::min<std::size_t>(call.size(), 0xFFFFFFFFu);
        bucket[i - begin] = {word, static_cast<std::uint32_t>(length), order[i]};
      }
      std::sort(bucket.begin(), bucket.end(), before);
      for (std::size_t i = begin; i < end; ++i) order[i] = bucket[i - begin].route;
    }
  }

  // Moves the routes into the sorted `order`, which is let go (before the
  // bytes are laid out anew, which holds the list's text twice for a
  // moment): the route at each place is then the one of that number.
  void PutInOrder(std::vector<std::uint32_t>& order) {
    list_.Reorder(std::move(order));
    std::vector<std::uint32_t>().swap(order);
    reordered_ = true;
  }

  // The route at `place` in key order, and the number of routes in it.
  std::size_t RouteAt(const std::vector<std::uint32_t>& order, std::size_t place) const {
    return reordered_ ? place : order[place];
  }
  std::size_t RoutesIn(const std::vector<std::uint32_t>& order) const {
    return reordered_ ? list_.size() : order.size();
  }

  // Plans the entries of each callsign under continuation keys where they
  // stay beside the callsign's first entry, else under equal keys.
  void PlanEntries(const std::vector<std::uint32_t>& order) {
    const std::size_t routes = RoutesIn(order);
    if (routes == 0 && !errors_.empty()) return;  // the settings were refused
    planned_.reserve(routes);
    // Room for the callsigns counted first, so that their records are not
    // moved (and held twice) as they grow.
    std::size_t callsigns = routes == 0 ? 0 : 1;
    for (std::size_t i = 1; i < routes; ++i)
      if (Call(RouteAt(order, i)) != Call(RouteAt(order, i - 1))) ++callsigns;
    callsigns_.reserve(callsigns);
    for (std::size_t begin = 0; begin < routes;) {
      const std::string_view call = Call(RouteAt(order, begin));
      std::size_t end = begin + 1;
      while (end < routes && Call(RouteAt(order, end)) == call) ++end;
      if (!bad_callsigns_.empty() && bad_callsigns_.count(std::string(call))) {  // reported
        begin = end;
        continue;
      }
      if (end - begin > kMaxRoutesPerCallsign) {
        // Every answer must fit the size the hosting guide promises.
        RouteError(RouteAt(order, begin + kMaxRoutesPerCallsign),
                   "callsign '" + std::string(call) + "' has " + std::to_string(end - begin) +
                       " routes; an answer shows at most " +
                       std::to_string(kMaxRoutesPerCallsign) +
                       " (so that it fits the " + std::to_string(kMaxAnswerBytes) +
                       " bytes a host's answer buffer needs), this is the first route past them");
        begin = end;
        continue;
      }
      const std::string continuation = std::string(call) + ":";
      bool adjacent =
          end == routes || !(Call(RouteAt(order, end)) < std::string_view(continuation));
      // A NOT-via line and a route beginning "- " show the entry's key; under
      // equal keys they read "K1A is NOT via ..." whatever else is in the
      // list, where a continuation key would show as "K1A: is NOT via ...".
      for (std::size_t i = begin + 1; i < end && adjacent; ++i)
        if (ShowsKey(RouteAt(order, i))) adjacent = false;

      CallsignEntries entries;
      const std::size_t first = planned_.size();
      entries.count = static_cast<std::uint8_t>(end - begin);
      bool planned = false;
      if (adjacent) planned = PlanCallsign(call, continuation, order, begin, end, false);
      if (!planned) {
        planned_.resize(first);
        entries.equal_keys = entries.count > 1;
        PlanCallsign(call, call, order, begin, end, true);
      }
      callsigns_.push_back(entries);
      begin = end;
    }
  }

  bool ShowsKey(std::size_t route) const {
    return list_.NotVia(route) || list_.Text(route).substr(0, 2) == "- ";
  }

  // Plans the routes at places begin to end - 1 of the key order under
  // `call` and then `further`; with `report` the reasons of failure are
  // errors, else a failure is quiet.
  bool PlanCallsign(std::string_view call, std::string_view further,
                    const std::vector<std::uint32_t>& order, std::size_t begin,
                    std::size_t end, bool report) {
    bool ok = true;
    for (std::size_t i = begin; i < end; ++i) {
      const bool continuation = i != begin && further.size() != call.size();
      EntryKind kind = EntryKind::kFiller;
      const std::size_t route = RouteAt(order, i);
      std::string problem = ChooseEntryKind(continuation ? further : call, list_.NotVia(route),
                                            list_.Text(route), list_.char_base, kind);
      if (!problem.empty()) {
        ok = false;
        if (!report) return false;
        RouteError(route, problem);
        continue;
      }
      PlannedRoute planned;
      planned.route = static_cast<std::uint32_t>(route);
      planned.block = 0;
      planned.kind_code = static_cast<std::uint32_t>(kind);
      planned.continuation = continuation ? 1 : 0;
      planned_.push_back(planned);
    }
    return ok;
  }

  // Once the routes of a list put in key order are planned, each planned
  // route holds where its callsign and text lie (side by side, as the
  // reordering left them) and the table's route records are let go: the
  // index, the blocks and the check read only the planned routes. Only the
  // line of each callsign's first route is kept, for the check's messages.
  void LetRoutesGo() {
    if (!reordered_ || planned_.size() != list_.size()) return;
    for (const PlannedRoute& planned : planned_) {
      const std::size_t route = planned.route;
      if (list_.Text(route).size() >= (1u << 6) || list_.Callsign(route).size() >= (1u << 4) ||
          list_.CallsignAt(route) + list_.Callsign(route).size() != list_.TextAt(route))
        return;  // not expected: every planned text and callsign fits
    }
    first_lines_.reserve(callsigns_.size());
    std::size_t first = 0;
    for (const CallsignEntries& callsign : callsigns_) {
      first_lines_.push_back(static_cast<std::uint32_t>(LineOf(planned_[first].route)));
      first += callsign.count;
    }
    for (PlannedRoute& planned : planned_) {
      const std::size_t route = planned.route;
      planned.text_size = static_cast<std::uint32_t>(list_.Text(route).size());
      planned.callsign_size = static_cast<std::uint32_t>(list_.Callsign(route).size());
      planned.route = static_cast<std::uint32_t>(list_.TextAt(route));
    }
    list_.ReleaseRoutes();
    routes_let_go_ = true;
  }

  // Identical blocks are written once. A block's bytes follow from its
  // route text alone (texts are trimmed, so no two pad to the same block),
  // so the texts themselves number the blocks, in index order. The texts
  // seen are kept in an open-addressed table of block numbers by a hash of
  // the text, so no text is copied.
  bool AssignBlocks() {
    std::size_t texts = 0, shorts = 0;
    for (const PlannedRoute& planned : planned_) {
      if (planned.Kind() == EntryKind::kTextBlock) ++texts;
      if (planned.InShortBlock()) ++shorts;
    }
    // The block lists' room is taken before the tables', so that the
    // tables, let go at the end, leave no gap below what stays.
    text_blocks_.reserve(texts);
    short_blocks_.reserve(shorts);
    BlockTable text_numbers(texts), short_numbers(shorts);
    // The planned routes lie in the index in their order.
    for (std::size_t p = 0; p < planned_.size(); ++p) {
      PlannedRoute& planned = planned_[p];
      if (planned.Kind() == EntryKind::kTextBlock)
        planned.block = BlockField(Number(text_numbers, text_blocks_, p));
      else if (planned.InShortBlock())
        planned.block = BlockField(Number(short_numbers, short_blocks_, p));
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

  // Block number + 1 by a hash of the block's text; 0 is empty.
  struct BlockTable {
    explicit BlockTable(std::size_t texts) {
      std::size_t size = 16;
      while (size < 2 * texts) size <<= 1;
      slots.assign(size, 0);
    }
    std::vector<std::uint32_t> slots;
  };

  static std::uint64_t HashOfText(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : text) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
    return hash;
  }

  std::int32_t Number(BlockTable& numbers, std::vector<std::uint32_t>& blocks,
                      std::size_t planned) const {
    const std::string_view text = TextOf(planned_[planned]);
    const std::size_t mask = numbers.slots.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(HashOfText(text)) & mask;;
         at = (at + 1) & mask) {
      std::uint32_t& slot = numbers.slots[at];
      if (slot == 0) {
        blocks.push_back(static_cast<std::uint32_t>(planned));
        slot = static_cast<std::uint32_t>(blocks.size());
        return static_cast<std::int32_t>(blocks.size() - 1);
      }
      if (TextOf(planned_[blocks[slot - 1]]) == text)
        return static_cast<std::int32_t>(slot - 1);
    }
  }

  bool PlaceRegions() {
    const std::int64_t entries = layout_.entries;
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
  // they need. Only field 1 holds letters, so character 63 of every
  // block, which has no bit 6, is below 64.
  std::string HeaderText() const {
    std::string fields[kHeaderFields + 1];
    fields[kHeaderFormatField] = kOverlayFormatName;
    fields[kHeaderIssueField] = IssueTextOf(list_.issue);
    fields[kHeaderEntryCountField] = std::to_string(layout_.entries);
    fields[kHeaderRouteCountField] = std::to_string(planned_.size());
    fields[kHeaderTextBlockCountField] = std::to_string(text_blocks_.size());
    fields[kHeaderShortBlockCountField] = std::to_string(short_blocks_.size());
    fields[kHeaderCharBaseField] = std::to_string(list_.char_base);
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

  // The 13 bytes of the entry in `slot`.
  void EncodeSlot(IndexSlot slot, std::uint8_t (&bytes)[kEntrySize]) const {
    if (slot < 0) {
      EncodeEntry(FillerEntry(layout_.filler_keys[static_cast<std::size_t>(-(slot + 1))]),
                  list_.char_base, bytes);
      return;
    }
    const PlannedRoute& planned = planned_[static_cast<std::size_t>(slot)];
    EncodeRouteEntry(CallOf(planned), planned.continuation != 0, planned.Kind(),
                     TextOf(planned), static_cast<std::int32_t>(planned.block),
                     list_.char_base, bytes);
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
    IndexWalk walk(layout_);
    for (std::int64_t k = 0; k < layout_.entries; ++k) {
      std::uint8_t bytes[kEntrySize];
      EncodeSlot(walk.Next(), bytes);
      Put(kEntrySize * (kFirstEntry + k), bytes, sizeof bytes);
    }
    std::string payload;
    for (std::size_t n = 0; n < text_blocks_.size(); ++n) {
      std::uint8_t block[kBlockSize];
      EntryPayload(EntryKind::kTextBlock, 0, TextOf(planned_[text_blocks_[n]]), payload);
      PackText(payload, block);
      Put(kBlockSize * (static_cast<std::int64_t>(n) + files_.values.TextBase - 1) - 1, block,
          sizeof block);
    }
    for (std::size_t n = 0; n < short_blocks_.size(); ++n) {
      std::uint8_t block[kShortSize];
      EntryPayload(EntryKind::kShortBlock, 0, TextOf(planned_[short_blocks_[n]]), payload);
      PackShortText(payload, list_.char_base, block);
      Put(kShortSize * (static_cast<std::int64_t>(n) + files_.values.ShortBase - 1) - 1, block,
          sizeof block);
    }
    files_.overlay_name = OverlayFileName(list_.issue);
    files_.callsigns = static_cast<std::int64_t>(callsigns_.size());
    files_.routes = static_cast<std::int64_t>(planned_.size());
    files_.fillers = layout_.fillers();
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
  // catalogue's values, the header, and the index in one pass in order,
  // each entry decoded as the library decodes it. The pass shows that the
  // keys are in key order, that each callsign's first entry holds its key
  // and is the first entry with that key, that a run of equal keys lies
  // within the probe range of its first entry (so the bisection meets that
  // entry first), and that the walk from there takes exactly the
  // callsign's entries. The library's own search and walk are run besides
  // for every callsign under equal keys and a spread of the others.
  bool Verify() {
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
    OpenedOverlay overlay;
    ReadBuffers buffers;
    if (OpenOverlayOfPair(read, BytesSource(files_.overlay), overlay, buffers) !=
            OverlayOpening::kOpened ||
        overlay.CharBase != list_.char_base) {
      Error(0, "internal error: the overlay header written does not read back");
      return false;
    }

    const std::int64_t entry_count = layout_.entries;
    char keys[2][kEntryCharacters];
    std::string_view previous;
    std::size_t next = 0;            // the callsign whose first entry comes next
    std::size_t next_first = 0;      // its first planned entry
    std::size_t open = kNone;        // the callsign whose walk is under way
    std::size_t open_first = 0;      // its first planned entry
    std::size_t walked = 0;          // its entries met so far
    IndexWalk walk(layout_);
    for (std::size_t n = 0; n < static_cast<std::size_t>(entry_count); ++n) {
      const IndexSlot slot = walk.Next();
      std::uint8_t bytes[kEntrySize];
      std::memcpy(bytes, &files_.overlay[static_cast<std::size_t>(kEntrySize) * (kFirstEntry + n)],
                  sizeof bytes);
      char(&characters)[kEntryCharacters] = keys[n % 2];
      const std::string_view key(characters,
                                 DecodeEntryKey(bytes, overlay.CharBase, characters));
      if (n > 0 && CompareKeys(previous, key) > 0) {
        Error(0, "internal error: index entry " + std::to_string(kFirstEntry + n) +
                     " is out of key order");
        return false;
      }
      if (open != kNone) {
        const CallsignEntries& callsign = callsigns_[open];
        const std::string_view call = CallOf(planned_[open_first]);
        const bool walks_on = ContinuesRoutesOf(key, call);
        if (walked < callsign.count ? !walks_on : walks_on) return NotFoundWhole(open, open_first);
        if (++walked > callsign.count) open = kNone;
      }
      if (next < callsigns_.size() && slot >= 0 && static_cast<std::size_t>(slot) == next_first) {
        Report("callsigns verified", next, callsigns_.size());
        const CallsignEntries& callsign = callsigns_[next];
        const std::string_view call = CallOf(planned_[next_first]);
        const std::int64_t number = kFirstEntry + static_cast<std::int64_t>(n);
        if (key != call || (n > 0 && CompareKeys(previous, key) >= 0) ||
            (callsign.equal_keys &&
             number + static_cast<std::int64_t>(callsign.count) - 1 >=
                 ProbeRangeEnd(entry_count, number)))
          return NotFoundWhole(next, next_first);
        if (callsign.equal_keys || next % 64 == 0 || next + 1 == callsigns_.size()) {
          if (!FoundWithAllRoutes(overlay, buffers, call, callsign, number))
            return NotFoundWhole(next, next_first);
        }
        open = next;
        open_first = next_first;
        walked = 1;
        next_first += callsign.count;
        ++next;
      }
      previous = key;
    }
    if (next != callsigns_.size() ||
        (open != kNone && walked < callsigns_[open].count))
      return open != kNone ? NotFoundWhole(open, open_first) : NotFoundWhole(next, next_first);
    Report("callsigns verified", callsigns_.size(), callsigns_.size());
    return true;
  }

  // Callsign `callsign`, whose first planned entry is `first_planned`.
  bool NotFoundWhole(std::size_t callsign, std::size_t first_planned) {
    const PlannedRoute& first = planned_[first_planned];
    const std::string message = "internal error: callsign '" + std::string(CallOf(first)) +
                                "' would not be found with all its routes";
    if (routes_let_go_)
      Error(static_cast<int>(first_lines_[callsign]), message);
    else
      RouteError(first.route, message);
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
    key.erase(std::remove(key.begin(), key.end(), kMarkerText), key.end());
    std::int32_t after = found;
    std::string lines;
    ComposeRouteText(overlay, buffers, call, key, after, lines);
    return std::int64_t{after} - found == static_cast<std::int64_t>(callsign.count);
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  RouteTable& list_;
  const bool reorder_;
  const std::string& source_;
  PackedFiles& files_;
  std::vector<std::string>& errors_;
  const PackProgress* progress_;

  std::unordered_set<std::string> bad_callsigns_;
  std::vector<PlannedRoute> planned_;
  bool reordered_ = false;       // the routes are in key order, their bytes too
  bool routes_let_go_ = false;   // see LetRoutesGo
  std::vector<std::uint32_t> first_lines_;  // by callsign, once the routes are let go
  std::vector<CallsignEntries> callsigns_;
  IndexLayout layout_;
  // The planned route whose text each text block and short block holds.
  std::vector<std::uint32_t> text_blocks_, short_blocks_;
  std::int64_t file_size_ = 0;
};

bool BuildDataFilesOf(RouteTable& list, bool reorder, const std::string& source,
                      PackedFiles& files, std::vector<std::string>& errors,
                      const PackProgress* progress);

}  // namespace

bool BuildDataFiles(const RouteList& list, const std::string& source,
                    PackedFiles& files, std::vector<std::string>& errors,
                    const PackProgress* progress) {
  RouteTable table;
  TableOfList(list, table);
  return BuildDataFilesOf(table, false, source, files, errors, progress);
}

bool BuildDataFiles(RouteTable&& list, const std::string& source, PackedFiles& files,
                    std::vector<std::string>& errors, const PackProgress* progress) {
  bool lines = true;
  for (std::size_t i = 0; i < list.size() && lines; ++i) lines = list.Line(i) > 0;
  const bool built = BuildDataFilesOf(list, lines, source, files, errors, progress);
  // What the list held is not needed any more while the files are written.
  { const RouteTable let_go(std::move(list)); }
  return built;
}

namespace {

bool BuildDataFilesOf(RouteTable& list, bool reorder, const std::string& source,
                      PackedFiles& files, std::vector<std::string>& errors,
                      const PackProgress* progress) {
  files = PackedFiles();
  std::vector<std::string> found;
  Builder builder(list, reorder, source, files, found, progress);
  bool ok = builder.Run();
  errors.insert(errors.end(), found.begin(), found.end());
  if (!ok) files = PackedFiles();
  return ok;
}

}  // namespace

}  // namespace pack
}  // namespace korva
