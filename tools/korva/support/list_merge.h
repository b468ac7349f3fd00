// SPDX-License-Identifier: MIT
// A harvest merged into a base route list, as edits of its lines, so that
// the base's own comments, order and routes stay as they were (rules in
// docs/harvest.md):
// - a station the base does not hold is new: its lines are added at the end;
// - the base's first route names the harvest's newest manager: confirmed,
//   the base's lines are kept;
// - every base route of the station names a manager the harvest saw, but
//   the newest manager is another: changed, the base's lines give way to
//   the harvest's, put in place of the first (with the evidence comment
//   above each and the "# also via" comments below, an earlier harvest's);
// - otherwise a conflict: the base's lines are kept and the harvest's view
//   follows them as "# harvest:" comments.
// "# harvest: CALL" comments an earlier merge left for a station harvested
// again are dropped (and written anew if the conflict remains), so that
// merging again and again does not pile them up.
// The issue line gets the new issue; the label line the new label when one
// is given.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_LIST_MERGE_H_
#define KORVA_TOOLS_KORVA_SUPPORT_LIST_MERGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tools/korva/support/harvest_routes.h"
#include "tools/korva/support/line_diff.h"

namespace korva {
namespace tool {

struct BaseList {
  std::vector<std::string> lines;  // without their line ends
  std::int32_t issue = -1;         // -1: no readable issue line
  std::string label;
  bool has_label = false;
};

// The lines of a route list's text (LF, CR LF or CR; a UTF-8 byte-order
// mark dropped), with its issue and label.
BaseList ReadBaseList(const std::string& text);

struct MergeSummary {
  std::size_t new_callsigns = 0, changed = 0, confirmed = 0, conflicts = 0;
  std::vector<std::string> conflict_notes;  // "VP2ETN: base JN1ABC (line 12), harvest JN1RVS"
};

// The edits that merge `harvest` into `base`, with `issue` and, when
// `set_label`, `label`.
std::vector<LineEdit> MergeIntoBase(const BaseList& base,
                                    const std::vector<HarvestedStation>& harvest,
                                    std::int32_t issue, bool set_label, const std::string& label,
                                    MergeSummary& summary);

// The manager a list's route text names ("JN1RVS", "via JN1RVS",
// "JN1RVS  [from 2009-05-23]"), or "".
std::string ManagerOfRouteText(const std::string& text);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_LIST_MERGE_H_
