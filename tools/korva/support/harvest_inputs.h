// SPDX-License-Identifier: MIT
// korva harvest's inputs read into its table: each QSO of an ADIF log and
// each line of a spot file checked (the station a callsign the packer
// takes, the manager a callsign other than the station, a real date), the
// rest named by file and line on standard error and counted.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_HARVEST_INPUTS_H_
#define KORVA_TOOLS_KORVA_SUPPORT_HARVEST_INPUTS_H_

#include <cstdint>
#include <map>
#include <string>

#include "tools/korva/support/harvest_table.h"
#include "tools/korva/support/progress_meter.h"

namespace korva {
namespace tool {

// What was read and what was skipped, for the summary.
struct HarvestTally {
  long long qsos = 0, with_via = 0, spot_lines = 0, spots = 0, other_lines = 0;
  long long malformed = 0, refused = 0, self = 0, no_manager = 0, ambiguous = 0;
  std::map<std::string, std::size_t> shown;  // messages shown, by kind
  // The run's one progress line, when there is one: told of every record
  // and line read (`read` of them so far), under `stage` ("QSOs, log 2 of
  // 100"), and wiped before a message.
  ProgressMeter* progress = nullptr;
  std::string stage;
  long long read = 0;
};

// Messages of one kind beyond this many are counted, not shown.
const std::size_t kMostShownMessages = 25;

// The station callsigns a harvested route may have: what the packer takes
// with a manager route behind it (A to Z, 0 to 9, '/', at most 12).
bool IsHarvestableStation(const std::string& upper_call);

// Reads the log at `path` (shown as `name`) into `table` as source number
// `source`. False with `error` when it cannot be opened or read, or holds
// no ADIF at all.
bool HarvestLog(const std::string& path, const std::string& name, std::uint32_t source,
                HarvestTable& table, HarvestTally& tally, std::string& error);

// The same for a file of spot lines.
bool HarvestSpots(const std::string& path, const std::string& name, std::uint32_t source,
                  HarvestTable& table, HarvestTally& tally, std::string& error);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_HARVEST_INPUTS_H_
