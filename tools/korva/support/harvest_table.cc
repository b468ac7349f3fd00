// SPDX-License-Identifier: MIT
#include "tools/korva/support/harvest_table.h"

namespace korva {
namespace tool {

void HarvestTable::Add(const std::string& call, const std::string& manager, std::int32_t date,
                       SourceKind kind, std::uint32_t source, bool confirmed) {
  auto station = station_of_.find(call);
  if (station == station_of_.end()) {
    station = station_of_.emplace(call, static_cast<std::uint32_t>(stations_.size())).first;
    stations_.push_back(Station{call, {}});
  }
  auto known = manager_of_.find(manager);
  if (known == manager_of_.end()) {
    known = manager_of_.emplace(manager, static_cast<std::uint32_t>(managers_.size())).first;
    managers_.push_back(manager);
  }
  const std::uint32_t number = known->second;
  std::vector<Evidence>& seen = stations_[station->second].seen;
  Evidence* evidence = nullptr;
  for (Evidence& e : seen)
    if (e.manager == number) evidence = &e;
  if (!evidence) {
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
