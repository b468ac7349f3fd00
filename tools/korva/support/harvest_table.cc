// SPDX-License-Identifier: MIT
#include "tools/korva/support/harvest_table.h"

namespace korva {
namespace tool {

std::uint32_t StringNumbers::Hash(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

void StringNumbers::Insert(std::uint32_t hash, std::uint32_t number) {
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
    std::size_t at = slot.hash & (slots_.size() - 1);
    while (slots_[at].number != 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = slot;
  }
}

std::uint32_t HarvestTable::ManagerNumber(const std::string& manager) {
  const std::uint32_t hash = StringNumbers::Hash(manager);
  std::uint32_t number = manager_of_.Find(
      manager, hash, [this](std::uint32_t n) -> const std::string& { return managers_[n]; });
  if (number != StringNumbers::kNone) return number;
  number = static_cast<std::uint32_t>(managers_.size());
  managers_.push_back(manager);
  manager_of_.Insert(hash, number);
  return number;
}

void HarvestTable::Add(const std::string& call, const std::string& manager, std::int32_t date,
                       SourceKind kind, std::uint32_t source, bool confirmed) {
  const std::uint32_t hash = StringNumbers::Hash(call);
  std::uint32_t station = station_of_.Find(
      call, hash, [this](std::uint32_t n) -> const std::string& { return stations_[n].call; });
  if (station == StringNumbers::kNone) {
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
