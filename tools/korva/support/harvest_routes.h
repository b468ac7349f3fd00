// SPDX-License-Identifier: MIT
// korva harvest's decision for each station, and its route list lines.
//
// Routes seen fewer than `min_count` times (QSOs and spots) are left out.
// Of the managers left, the one seen last (by QSO or spot date; undated
// evidence counts as oldest, ties go to the larger count, then to the
// manager's callsign in byte order) comes first. When every manager's
// evidence is dated and their periods follow one another without
// overlapping, each is a dated route: the newest "[from FIRST]", the
// others "[FIRST..LAST]". Otherwise the newest is the one route, and the
// others are comment lines ("# also via X (periods overlap)", or "(not
// dated apart)" where undated evidence is involved) and the station counts
// as a conflict. Every route line follows a comment with its evidence.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_HARVEST_ROUTES_H_
#define KORVA_TOOLS_KORVA_SUPPORT_HARVEST_ROUTES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tools/korva/support/harvest_table.h"

namespace korva {
namespace tool {

struct HarvestedRoute {
  std::string manager;
  std::string period;  // "" or "[from 2009-05-23]", "[2001-01-01..2009-05-22]"
  Evidence evidence;
  std::string Text() const { return period.empty() ? manager : manager + "  " + period; }
};

struct HarvestedStation {
  std::string call;
  std::vector<HarvestedRoute> routes;  // newest first
  std::vector<HarvestedRoute> others;  // conflicting managers, shown as comments
};

struct DecisionCounts {
  std::size_t below_min_count = 0;  // routes left out by --min-count
  std::size_t dated = 0;            // stations given dated routes
  std::size_t conflicts = 0;        // stations with "also via" comments
};

// The stations with at least one route left, in byte order of callsign.
std::vector<HarvestedStation> DecideRoutes(const HarvestTable& table, std::uint32_t min_count,
                                           DecisionCounts& counts);

// "14 QSOs, 3 logs, 2 spots, 1 spot file, 5 confirmed, 2019-03-02..2024-11-20".
std::string EvidenceText(const Evidence& evidence);

// The station's lines in a route list: each route's evidence comment and
// route line, then the "# also via" comments.
std::vector<std::string> StationLines(const HarvestedStation& station);

// "VP2ETN       JN1RVS": a route line, the callsign padded to 12 columns.
std::string RouteLine(const std::string& call, const std::string& route);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_HARVEST_ROUTES_H_
