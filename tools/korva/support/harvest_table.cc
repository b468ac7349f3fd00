// SPDX-License-Identifier: MIT
#include "tools/korva/support/harvest_table.h"

namespace korva {
namespace tool {
namespace {

// A key is the callsign read as a number in base 38. As 0 is no digit, "A" (1) and "AA" (1 * 38 +
// 1 = 39) differ, and CallOfKey can stop when the key reaches 0.
const std::uint64_t kBase = 38;  // the 37 characters as 1 to 37; no 0 in a key
// Twelve digits stay below 2 to the 63rd, which leaves the top bit to mark odd callsigns. A
// thirteenth could overflow 64 bits and give two calls one key.
const std::size_t kMostKeyedCall = 12;

// The code of each byte in a key: 1 to 37, or 0 for a byte no key holds.
struct CallCodes {
  unsigned char code[256] = {};
  char character[kBase] = {};
  CallCodes() {
    // The order here sets the codes: A to Z are 1 to 26, 0 to 9 are 27 to 36, '/' is 37. Both
    // tables are filled from it, so packing and unpacking stay each other's inverse.
    const char* const characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/";
    for (unsigned i = 0; characters[i]; ++i) {
      code[static_cast<unsigned char>(characters[i])] = static_cast<unsigned char>(i + 1);
      character[i + 1] = characters[i];
    }
  }
};
// Filled during static initialisation, so no key should be made from another file's static
// initialisers.
const CallCodes kCodes;

// The slot a key is looked for first: the product's high half, well mixed.
std::size_t HomeOf(std::uint64_t key, std::size_t mask) {
  // The mask is the slot count less one, which works as a remainder because the count is a power
  // of two.
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

const std::uint64_t HarvestTable::kNoKey;

std::uint32_t StringNumbers::Hash(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  // The high half is folded in because the tables take a slot from the low bits.
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// Does not look for the string first: the caller must have had kNone from Find, or the string gets
// two entries. `hash` must be Hash of the string that `number` stands for.
void StringNumbers::Insert(std::uint32_t hash, std::uint32_t number) {
  // At most half the slots are used, so probing always meets a free one and ends. With 1024 slots
  // the 513th entry makes 2 * 513 = 1026 and doubles them; the first entry finds no slots and
  // makes the first 1024.
  if (2 * (used_ + 1) > slots_.size()) Grow();
  std::size_t at = hash & (slots_.size() - 1);
  while (slots_[at].number != 0) at = (at + 1) & (slots_.size() - 1);
  slots_[at].hash = hash;
  slots_[at].number = number + 1;
  ++used_;
}

// Twice the slots, every entry placed again by its hash.
void StringNumbers::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.resize(old.empty() ? 1024 : 2 * old.size());
  for (const Slot& slot : old) {
    if (slot.number == 0) continue;
    // The stored hash is enough to place an entry again, so the strings are not needed here.
    std::size_t at = slot.hash & (slots_.size() - 1);
    while (slots_[at].number != 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = slot;
  }
}

// "K1A" has the codes 11, 28 and 1: 11 * 38 + 28 = 446, then 446 * 38 + 1 = 16949. An empty call,
// a longer one or one with another byte gives kNoKey and is kept as an odd callsign.
std::uint64_t HarvestTable::KeyOfCall(const std::string& call) {
  if (call.empty() || call.size() > kMostKeyedCall) return kNoKey;
  std::uint64_t key = 0;
  for (unsigned char c : call) {
    const unsigned code = kCodes.code[c];
    if (code == 0) return kNoKey;
    key = key * kBase + code;
  }
  return key;
}

std::string HarvestTable::CallOfKey(std::uint64_t key) {
  char reversed[kMostKeyedCall];
  std::size_t length = 0;
  // Digits come off lowest first, so the call appears backwards: 16949 gives 'A', '1', 'K', turned
  // round below.
  for (; key != 0 && length < kMostKeyedCall; key /= kBase)
    reversed[length++] = kCodes.character[key % kBase];
  std::string call(length, ' ');
  for (std::size_t i = 0; i < length; ++i) call[i] = reversed[length - 1 - i];
  return call;
}

std::uint32_t HarvestTable::ManagerNumber(const std::string& manager) {
  const std::uint32_t hash = StringNumbers::Hash(manager);
  std::uint32_t number = manager_of_.Find(
      manager, hash, [this](std::uint32_t n) -> const std::string& { return managers_[n]; });
  if (number != StringNumbers::kNone) return number;
  // Taken before the push, so the number is the manager's index in managers_. Managers are not
  // removed, so numbers held in evidence stay valid.
  number = static_cast<std::uint32_t>(managers_.size());
  managers_.push_back(manager);
  manager_of_.Insert(hash, number);
  return number;
}

std::uint32_t HarvestTable::NewLink(std::uint32_t manager) {
  // May move all links, so links are held by index across this call and not by reference.
  links_.push_back(Link());
  links_.back().evidence.manager = manager;
  return static_cast<std::uint32_t>(links_.size() - 1);
}

std::uint32_t HarvestTable::NewStation(std::uint64_t key, std::uint32_t where) {
  // keys_ and where_ are both indexed by station number and must grow together.
  keys_.push_back(key);
  where_.push_back(where);
  return static_cast<std::uint32_t>(keys_.size() - 1);
}

// Twice the slots, every station placed again by its key.
void HarvestTable::GrowSlots() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.resize(old.empty() ? 1024 : 2 * old.size());
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.key == kNoKey) continue;
    std::size_t at = HomeOf(slot.key, mask);
    while (slots_[at].key != kNoKey) at = (at + 1) & mask;
    slots_[at] = slot;
    // The station has moved to another slot; without this StationAt would read the evidence of
    // some other slot.
    where_[slot.station] = static_cast<std::uint32_t>(at);
  }
}

std::uint32_t HarvestTable::SlotOf(std::uint64_t key, bool& made) {
  made = false;
  // Must come before the search, since growing moves the slots and any index found earlier would
  // be stale. Odd callsigns count in keys_ too, which can only make the table grow sooner.
  if (2 * (keys_.size() + 1) > slots_.size()) GrowSlots();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = HomeOf(key, mask);; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.key == key) return static_cast<std::uint32_t>(at);
    // Stations are never removed, so the first free slot on the way proves that the key is new,
    // and it is taken at once.
    if (slot.key == kNoKey) {
      slot.key = key;
      slot.station = NewStation(key, static_cast<std::uint32_t>(at));
      made = true;
      return static_cast<std::uint32_t>(at);
    }
  }
}

std::uint32_t HarvestTable::FirstOfOdd(const std::string& call) {
  const auto found = odd_stations_.find(call);
  if (found != odd_stations_.end()) return where_[found->second];
  // The number is read before the call is pushed below, so it is the call's index in odd_calls_:
  // the third odd call gets kOddKey | 2. Its where_ stays kNone until EvidenceFor makes the first
  // link.
  odd_stations_.emplace(call, NewStation(kOddKey | odd_calls_.size(), kNone));
  odd_calls_.push_back(call);
  return kNone;
}

// The reference points into slots_ or links_ and holds until the next new station or link, so it
// must be used at once, as Add does.
Evidence& HarvestTable::EvidenceFor(const std::string& call, const std::string& manager) {
  const std::uint64_t key = KeyOfCall(call);
  std::uint32_t slot = kNone, link = kNone;
  if (key != kNoKey) {
    bool made = false;
    slot = SlotOf(key, made);
    Evidence& first = slots_[slot].evidence;
    // The table of all managers is asked only for a manager new to the
    // station (or a new station).
    if (made) first.manager = ManagerNumber(manager);
    if (made || managers_[first.manager] == manager) return first;
    link = slots_[slot].next;
  } else {
    link = FirstOfOdd(call);
  }
  // The station's other managers in the order first seen; a new one last.
  std::uint32_t last = kNone;
  while (link != kNone && managers_[links_[link].evidence.manager] != manager) {
    // Remembers the end of the chain, where a new manager is hung on. If it stays kNone there is
    // no link yet, and the chain starts from the slot or, for an odd callsign, from where_.
    last = link;
    link = links_[link].next;
  }
  if (link == kNone) {
    link = NewLink(ManagerNumber(manager));
    if (last != kNone)
      links_[last].next = link;
    else if (slot != kNone)
      slots_[slot].next = link;
    else
      where_[odd_stations_[call]] = link;
  }
  return links_[link].evidence;
}

void HarvestTable::Add(const std::string& call, const std::string& manager, std::int32_t date,
                       SourceKind kind, std::uint32_t source, bool confirmed) {
  Evidence& evidence = EvidenceFor(call, manager);
  if (kind == SourceKind::kLog) {
    ++evidence.qsos;
    // Compares with the last source alone, so the reports of one source must come together:
    // sources 1, 1, 2 count as two logs, but 1, 2, 1 would count as three. HarvestQueue keeps the
    // order for this reason too.
    if (evidence.last_log != source) ++evidence.logs, evidence.last_log = source;
  } else {
    ++evidence.spots;
    if (evidence.last_spot_file != source)
      ++evidence.spot_files, evidence.last_spot_file = source;
  }
  if (confirmed) ++evidence.confirmed;
  if (date != 0) {
    // The test for 0 is needed because every real date is larger than 0, so `first` would
    // otherwise never be set.
    if (evidence.first == 0 || date < evidence.first) evidence.first = date;
    if (date > evidence.last) evidence.last = date;
  }
}

Station HarvestTable::StationAt(std::size_t number) const {
  Station station;
  station.seen.reserve(2);  // most stations have one manager, some two
  const std::uint64_t key = keys_[number];
  std::uint32_t link = where_[number];
  // Packed keys have the top bit clear. For an odd callsign where_ is an index into links_ and all
  // its evidence is chained there; otherwise it is a slot, whose own evidence comes first.
  if ((key & kOddKey) != 0) {
    station.call = odd_calls_[static_cast<std::size_t>(key & ~kOddKey)];
  } else {
    station.call = CallOfKey(key);
    station.seen.push_back(slots_[link].evidence);
    link = slots_[link].next;
  }
  for (; link != kNone; link = links_[link].next) station.seen.push_back(links_[link].evidence);
  return station;
}

void HarvestTable::Prefetch(const std::string& call) const {
  const std::uint64_t key = KeyOfCall(call);
  // With no slots the mask would wrap round, so the empty table is left first.
  if (key == kNoKey || slots_.empty()) return;
  // Just a hint: if the table grows before the Add, or the station lies further along, the Add
  // still finds it, only slower.
  const Slot* const slot = &slots_[HomeOf(key, slots_.size() - 1)];
  // A slot may lie across two cache lines.
  __builtin_prefetch(slot);
  __builtin_prefetch(reinterpret_cast<const char*>(slot) + sizeof(Slot) - 1);
}

void HarvestQueue::Add(const std::string& call, const std::string& manager, std::int32_t date,
                       SourceKind kind, std::uint32_t source, bool confirmed) {
  // Makes room by adding the oldest report, so a full queue keeps each report 16 behind the
  // reading.
  if (count_ == kAhead) AddOldest();
  table_.Prefetch(call);
  // The array is used as a ring: with the oldest at 14 and 5 queued, the next goes to (14 + 5) %
  // 16 = 3.
  Report& report = queued_[(oldest_ + count_) % kAhead];
  report.call.assign(call);
  report.manager.assign(manager);
  report.date = date;
  report.kind = kind;
  report.source = source;
  report.confirmed = confirmed;
  ++count_;
}

void HarvestQueue::AddOldest() {
  const Report& report = queued_[oldest_];
  table_.Add(report.call, report.manager, report.date, report.kind, report.source,
             report.confirmed);
  // Moved on after the add, as `report` refers to the entry being given up.
  oldest_ = (oldest_ + 1) % kAhead;
  --count_;
}

void HarvestQueue::Flush() {
  while (count_ > 0) AddOldest();
}

}  // namespace tool
}  // namespace korva
