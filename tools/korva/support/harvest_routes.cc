// SPDX-License-Identifier: MIT
#include "tools/korva/support/harvest_routes.h"

#include <algorithm>

#include "tools/korva/support/harvest_dates.h"

namespace korva {
namespace tool {
namespace {

// Newest first: see the header.
bool Newer(const HarvestedRoute& a, const HarvestedRoute& b) {
  // Dates are YYYYMMDD numbers, so the larger is the later: 20241120 comes before 20190302.
  // Undated evidence has last 0 and falls to the end.
  if (a.evidence.last != b.evidence.last) return a.evidence.last > b.evidence.last;
  if (a.evidence.Count() != b.evidence.Count()) return a.evidence.Count() > b.evidence.Count();
  // A station holds each manager once, so this settles every tie and the order does not depend on
  // how std::sort treats equals.
  return a.manager < b.manager;
}

// Every period dated, each ending before the next newer one begins.
bool PeriodsFollowOneAnother(const std::vector<HarvestedRoute>& newest_first) {
  // Neighbours are enough: with the list newest first, a period ending before the next newer one
  // begins also ends before all newer ones. 20010101..20090522 fits before 20090523..20241120;
  // ending on 20090523 it would not, as a shared day counts as overlap.
  for (std::size_t i = 0; i < newest_first.size(); ++i) {
    // HarvestTable::Add sets first and last together, so 0 means not one dated report; a manager
    // with some dated reports is judged by those.
    if (newest_first[i].evidence.first == 0) return false;
    if (i > 0 && newest_first[i].evidence.last >= newest_first[i - 1].evidence.first)
      return false;
  }
  return true;
}

}  // namespace

std::string EvidenceText(const Evidence& e) {
  // Appended in place: a harvest writes one for each of its routes.
  std::string text;
  // Any group may be missing, so the comma depends on what is already written: spots alone must
  // not begin with one.
  const auto next = [&text]() {
    if (!text.empty()) text += ", ";
  };
  const auto counted = [&text](std::uint32_t count, const char* one, const char* many) {
    text += std::to_string(count);
    text += ' ';
    text += count == 1 ? one : many;
  };
  if (e.qsos > 0) {
    counted(e.qsos, "QSO", "QSOs");
    text += ", ";
    counted(e.logs, "log", "logs");
  }
  if (e.spots > 0) {
    next();
    counted(e.spots, "spot", "spots");
    text += ", ";
    counted(e.spot_files, "spot file", "spot files");
  }
  if (e.confirmed > 0) {
    next();
    text += std::to_string(e.confirmed);
    text += " confirmed";
  }
  next();
  if (e.first == 0) {
    text += "undated";
  } else {
    text += IsoDate(e.first);
    // Evidence of a single day shows one date and no range.
    if (e.first != e.last) {
      text += "..";
      text += IsoDate(e.last);
    }
  }
  return text;
}

std::vector<HarvestedStation> DecideRoutes(const HarvestTable& table, std::uint32_t min_count,
                                           DecisionCounts& counts) {
  std::vector<HarvestedStation> decided;
  for (std::size_t number = 0; number < table.StationCount(); ++number) {
    const Station station = table.StationAt(number);
    std::vector<HarvestedRoute> routes;
    for (const Evidence& evidence : station.seen) {
      // Applied to each manager before the choice, so weak evidence cannot cause a conflict: with
      // a minimum of 3, managers seen 10 and 2 times leave one plain route.
      if (evidence.Count() < min_count) {
        ++counts.below_min_count;
        continue;
      }
      routes.push_back(HarvestedRoute{table.Manager(evidence.manager), "", evidence});
    }
    if (routes.empty()) continue;
    std::sort(routes.begin(), routes.end(), Newer);
    HarvestedStation out;
    out.call = station.call;
    // A lone manager gets no period, however old its evidence, so its route holds for all dates.
    if (routes.size() == 1) {
      out.routes = routes;
    } else if (PeriodsFollowOneAnother(routes)) {
      for (std::size_t i = 0; i < routes.size(); ++i) {
        const Evidence& e = routes[i].evidence;
        // The newest period is left open at its end, since its last date is just the latest report
        // read, while an older one is closed at both ends.
        routes[i].period = i == 0 ? "[from " + IsoDate(e.first) + "]"
                                  : "[" + IsoDate(e.first) + ".." + IsoDate(e.last) + "]";
      }
      out.routes = routes;
      ++counts.dated;
    } else {
      out.routes.push_back(routes[0]);
      out.others.assign(routes.begin() + 1, routes.end());
      ++counts.conflicts;
    }
    decided.push_back(out);
  }
  // The table gives stations in the order first seen, which depends on the inputs' order; sorting
  // makes the list independent of it.
  std::sort(decided.begin(), decided.end(),
            [](const HarvestedStation& a, const HarvestedStation& b) { return a.call < b.call; });
  return decided;
}

std::string RouteLine(const std::string& call, const std::string& route) {
  std::string line = call;
  // The test keeps the unsigned difference from wrapping round for calls over 12 characters. The
  // space added below still parts a 12-character call from its route.
  line.append(call.size() < 12 ? 12 - call.size() : 0, ' ');
  return line + " " + route;
}

std::vector<std::string> StationLines(const HarvestedStation& station) {
  std::vector<std::string> lines;
  for (const HarvestedRoute& route : station.routes) {
    lines.push_back("# " + EvidenceText(route.evidence));
    lines.push_back(RouteLine(station.call, route.Text()));
  }
  // Undated evidence sorts last, so if routes[0] is undated, all the others are too.
  const bool newest_dated = !station.routes.empty() && station.routes[0].evidence.first != 0;
  for (const HarvestedRoute& other : station.others)
    lines.push_back("# also via " + other.manager +
                    (newest_dated && other.evidence.first != 0 ? " (periods overlap): "
                                                               : " (not dated apart): ") +
                    EvidenceText(other.evidence));
  return lines;
}

}  // namespace tool
}  // namespace korva
