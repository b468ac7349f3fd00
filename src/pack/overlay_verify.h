// SPDX-License-Identifier: MIT
// The packer's last stage: the files just written read back the way the
// library reads them, so that a list is never published with a callsign
// the search would miss or a route its walk would not show.
#ifndef KORVA_PACK_OVERLAY_VERIFY_H_
#define KORVA_PACK_OVERLAY_VERIFY_H_

#include <cstdint>
#include <string>

#include "pack/build_report.h"
#include "pack/packed_files.h"
#include "pack/entry_plan.h"
#include "pack/index_layout.h"

namespace korva {
namespace pack {

// Reads `files` back: the catalogue's values, the header, and the index
// in one pass in order, each entry decoded as the library decodes it. The
// pass shows that the keys are in key order, that each callsign's first
// entry holds its key and is the first entry with that key, that a run of
// equal keys lies within the probe range of its first entry (so the
// bisection meets that entry first), and that the walk from there takes
// exactly the callsign's entries. The library's own search and walk are
// run besides for every callsign under equal keys and a spread of the
// others. `plan`, `layout` and `bytes` are what the files were written
// from. False, with an internal error in `report`, when anything differs.
bool VerifyDataFiles(const PackedFiles& files, const std::string& bytes,
                     const EntryPlan& plan, const IndexLayout& layout,
                     std::int32_t char_base, BuildReport& report);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_OVERLAY_VERIFY_H_
