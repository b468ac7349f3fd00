// SPDX-License-Identifier: MIT
// The packer's first stage: the list checked, its routes put in key order
// and each planned as an index entry (its kind, and whether its key is the
// callsign or the callsign and ":"). The stages after it read only the
// plan and the list's bytes.
#ifndef KORVA_PACK_ENTRY_PLAN_H_
#define KORVA_PACK_ENTRY_PLAN_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pack/build_report.h"
#include "pack/entry_encoding.h"
#include "pack/index_layout.h"
#include "pack/route_table.h"

namespace korva {
namespace pack {

// One planned route, by where its text lies in the list's bytes (its
// callsign right in front of it) and how it is stored. Kept to eight
// bytes: a list has a million of them. `block` is its block's number in
// its pool, set by the block pool; a list that needs more blocks than the
// 262144 three digits reach is refused before a block number is written,
// so 18 bits hold every number written.
struct PlannedRoute {
  std::uint32_t text_at;
  std::uint32_t block : 18;
  std::uint32_t kind_code : 3;
  std::uint32_t continuation : 1;
  std::uint32_t text_size : 6;
  std::uint32_t callsign_size : 4;

  EntryKind Kind() const { return static_cast<EntryKind>(kind_code); }
  bool InShortBlock() const {
    return Kind() == EntryKind::kShortBlock || Kind() == EntryKind::kNotVia;
  }
  std::string_view Callsign(const std::string& bytes) const {
    return std::string_view(bytes.data() + text_at - callsign_size, callsign_size);
  }
  std::string_view Text(const std::string& bytes) const {
    return std::string_view(bytes.data() + text_at, text_size);
  }
  std::string Key(const std::string& bytes) const {
    std::string key(Callsign(bytes));
    if (continuation) key += ':';
    return key;
  }
};
static_assert(sizeof(PlannedRoute) == 8, "a planned route is 8 bytes");

struct EntryPlan {
  // The planned routes in key order, callsign by callsign.
  std::vector<PlannedRoute> routes;
  // Each callsign's entries, in the same order.
  std::vector<CallsignEntries> callsigns;
  // The line of each callsign's first route, for messages; 0 when the
  // route was made in memory, and then its place in the list, counted
  // from 1, is kept in `first_places` (empty while every route has a line).
  std::vector<std::uint32_t> first_lines;
  std::vector<std::uint32_t> first_places;
};

// Checks `list` (its settings, callsigns and routes), upper-cases its
// callsigns where they lie, puts its routes in key order and plans them
// into `plan`. With `reorder` the routes and their bytes are put in key
// order on the way and the route records let go (for a list whose routes
// all have lines: messages then name the line, not the route's place);
// otherwise the bytes are laid out anew only where a callsign does not lie
// right in front of its text. False, with the reasons in `report`, when
// the list is refused; the plan is then empty.
bool PlanEntries(RouteTable& list, bool reorder, BuildReport& report, EntryPlan& plan);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_ENTRY_PLAN_H_
