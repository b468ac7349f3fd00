// SPDX-License-Identifier: MIT
// The harvest's first table of stations, kept as the reference the
// faster one (tools/korva/support/harvest_table.h) is held against: each
// station's callsign in an open-addressed table of (hash, number) pairs,
// its evidence in a vector of its own, managers compared as strings.
#ifndef KORVA_TESTS_TOOL_HARVEST_TABLE_REFERENCE_H_
#define KORVA_TESTS_TOOL_HARVEST_TABLE_REFERENCE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tools/korva/support/harvest_table.h"

namespace korva {
namespace tool {

// Numbers of strings kept elsewhere, found by an open-addressed table of
// (hash, number) pairs: no node or copy of the string per entry, and one
// look at the table for most finds.
class ReferenceNumbers {
 public:
  // The number `name(number)` equals `text` under, or kNone.
  template <typename NameOf>
  std::uint32_t Find(const std::string& text, std::uint32_t hash, const NameOf& name) const {
    if (slots_.empty()) return kNone;
    for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[at];
      if (slot.number == 0) return kNone;
      if (slot.hash == hash && name(slot.number - 1) == text) return slot.number - 1;
    }
  }
  void Insert(std::uint32_t hash, std::uint32_t number);
  static std::uint32_t Hash(const std::string& text);
  static const std::uint32_t kNone = 0xFFFFFFFFu;

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t number = 0;  // 0: free, else the number + 1
  };
  void Grow();
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

class ReferenceTable {
 public:
  // One QSO or spot of `call` through `manager` (both upper-cased and
  // valid), on `date` (0: undated), from source number `source` of its
  // kind; `confirmed`: a QSL came back by that route.
  void Add(const std::string& call, const std::string& manager, std::int32_t date,
           SourceKind kind, std::uint32_t source, bool confirmed);
  const std::vector<Station>& stations() const { return stations_; }
  const std::string& Manager(std::uint32_t number) const { return managers_[number]; }

 private:
  std::uint32_t ManagerNumber(const std::string& manager);
  ReferenceNumbers station_of_;
  std::vector<Station> stations_;
  ReferenceNumbers manager_of_;
  std::vector<std::string> managers_;
};

inline std::uint32_t ReferenceNumbers::Hash(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

inline void ReferenceNumbers::Insert(std::uint32_t hash, std::uint32_t number) {
  if (2 * (used_ + 1) > slots_.size()) Grow();
  std::size_t at = hash & (slots_.size() - 1);
  while (slots_[at].number != 0) at = (at + 1) & (slots_.size() - 1);
  slots_[at].hash = hash;
  slots_[at].number = number + 1;
  ++used_;
}

// Twice the slots, every entry placed again by its hash.
inline void ReferenceNumbers::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.resize(old.empty() ? 1024 : 2 * old.size());
  for (const Slot& slot : old) {
    if (slot.number == 0) continue;
    std::size_t at = slot.hash & (slots_.size() - 1);
    while (slots_[at].number != 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = slot;
  }
}

inline std::uint32_t ReferenceTable::ManagerNumber(const std::string& manager) {
  const std::uint32_t hash = ReferenceNumbers::Hash(manager);
  std::uint32_t number = manager_of_.Find(
      manager, hash, [this](std::uint32_t n) -> const std::string& { return managers_[n]; });
  if (number != ReferenceNumbers::kNone) return number;
  number = static_cast<std::uint32_t>(managers_.size());
  managers_.push_back(manager);
  manager_of_.Insert(hash, number);
  return number;
}

inline void ReferenceTable::Add(const std::string& call, const std::string& manager, std::int32_t date,
                       SourceKind kind, std::uint32_t source, bool confirmed) {
  const std::uint32_t hash = ReferenceNumbers::Hash(call);
  std::uint32_t station = station_of_.Find(
      call, hash, [this](std::uint32_t n) -> const std::string& { return stations_[n].call; });
  if (station == ReferenceNumbers::kNone) {
    station = static_cast<std::uint32_t>(stations_.size());
    stations_.push_back(Station{call, {}});
    station_of_.Insert(hash, station);
  }
  std::vector<Evidence>& seen = stations_[station].seen;
  Evidence* evidence = nullptr;
  // The station's own managers first: the table of all is asked only for
  // a manager new to the station.
  for (Evidence& e : seen)
    if (managers_[e.manager] == manager) evidence = &e;
  if (!evidence) {
    const std::uint32_t number = ManagerNumber(manager);
    seen.push_back(Evidence());
    evidence = &seen.back();
    evidence->manager = number;
  }
  if (kind == SourceKind::kLog) {
    ++evidence->qsos;
    if (evidence->last_log != source) ++evidence->logs, evidence->last_log = source;
  } else {
    ++evidence->spots;
    if (evidence->last_spot_file != source)
      ++evidence->spot_files, evidence->last_spot_file = source;
  }
  if (confirmed) ++evidence->confirmed;
  if (date != 0) {
    if (evidence->first == 0 || date < evidence->first) evidence->first = date;
    if (date > evidence->last) evidence->last = date;
  }
}

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TESTS_TOOL_HARVEST_TABLE_REFERENCE_H_
