// SPDX-License-Identifier: MIT
// Packs a route list into the bytes of its two data files, in five
// stages, each in a file of its own:
//   entry_plan     the list checked, sorted and planned as index entries;
//   index_layout   the entries in index order, fillers where the search
//                  needs them;
//   block_pool     the texts of the text and short blocks, each once;
//   overlay_bytes  the regions placed and the overlay's and catalogue's
//                  bytes written;
//   overlay_verify the files read back as the library reads them.
#ifndef KORVA_PACK_OVERLAY_BUILDER_H_
#define KORVA_PACK_OVERLAY_BUILDER_H_

#include <string>
#include <vector>

#include "pack/build_report.h"
#include "pack/packed_files.h"
#include "pack/route_table.h"

namespace korva {
namespace pack {

// Packs `list`, a list in the compact form, which the caller gives up. On
// refusal returns false with every reason in `errors`, each beginning
// "source:line:" where a line is known. Callsigns are upper-cased (a to z)
// where they lie. When every route has a line (a parsed list's messages
// name lines, so the order does not show in them) its routes are put in
// key order on the way, which a large list packs faster for. Every
// callsign and route written is checked to be found and shown by the
// library's search and walk. The list's routes and bytes are let go before
// this returns, so that a caller publishing the files does not hold them
// too. `progress`, when not empty, is told how far packing has got.
bool BuildDataFiles(RouteTable&& list, const std::string& source, PackedFiles& files,
                    std::vector<std::string>& errors,
                    const PackProgress& progress = PackProgress());

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_OVERLAY_BUILDER_H_
