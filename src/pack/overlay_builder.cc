// SPDX-License-Identifier: MIT
#include "pack/overlay_builder.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "pack/block_pool.h"
#include "pack/entry_plan.h"
#include "pack/index_layout.h"
#include "pack/overlay_bytes.h"
#include "pack/overlay_verify.h"

namespace korva {
namespace pack {

namespace {

// Runs the packing stages over one route list and hands back a whole pair of files or none.
// BuildDataFiles decides whether the routes may be reordered, BuildFrom gathers the messages and
// clears the result on failure, and RunStages passes each stage's output on, stopping at the first
// that refuses. The list's bytes must stay in place until the last stage, because the plan refers
// into them.
const std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// The stages in turn; each one's output is all the next one reads, beside
// the list's bytes, which the planned routes point into.
bool RunStages(RouteTable& list, bool reorder, BuildReport& report, PackedFiles& files) {
  EntryPlan plan;
  if (!PlanEntries(list, reorder, report, plan)) return false;
  // Entries are numbered from 19, so n routes end at entry n + 18; the sum is made in 64 bits so
  // that it cannot wrap before the comparison.
  if (static_cast<std::int64_t>(plan.routes.size()) + kFirstEntry - 1 > kInt32Max) {
    report.Error(0, "the list is too large: its index entries pass the 32-bit numbers of the "
                    "catalogue");
    return false;
  }
  const std::string& bytes = list.Bytes();
  const PlannedKey key_of = [&](std::int64_t planned) {
    return plan.routes[static_cast<std::size_t>(planned)].Key(bytes);
  };
  IndexLayout layout;
  if (!LayOutIndex(plan.callsigns, key_of, list.char_base, layout)) {
    report.Error(0, "no index layout found that the search can use");
    return false;
  }
  BlockPools pools;
  if (!PoolBlocks(bytes, plan, pools, report)) return false;
  const ListSettings settings{list.issue, list.label, list.char_base, list.made};
  if (!WriteDataFileBytes(settings, bytes, plan, layout, pools, report, files)) return false;
  return VerifyDataFiles(files, bytes, plan, layout, list.char_base, report);
}

bool BuildFrom(RouteTable& list, bool reorder, const std::string& source, PackedFiles& files,
               std::vector<std::string>& errors, const PackProgress& progress) {
  files = PackedFiles();
  std::vector<std::string> found;
  BuildReport report(source, found, progress);
  const bool ok = RunStages(list, reorder, report, files);
  // Appended, and on success too, so messages the caller already held stay.
  errors.insert(errors.end(), found.begin(), found.end());
  if (!ok) files = PackedFiles();
  return ok;
}

}  // namespace

bool BuildDataFiles(RouteTable&& list, const std::string& source, PackedFiles& files,
                    std::vector<std::string>& errors, const PackProgress& progress) {
  bool lines = true;
  for (std::size_t i = 0; i < list.size() && lines; ++i) lines = list.Line(i) > 0;
  // The stages read the list, so it is let go only afterwards; `list` is a reference here, and
  // moving it into a local that ends at its brace is what frees it.
  const bool built = BuildFrom(list, lines, source, files, errors, progress);
  // What the list held is not needed any more while the files are written.
  { const RouteTable let_go(std::move(list)); }
  return built;
}

}  // namespace pack
}  // namespace korva
