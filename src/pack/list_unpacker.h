// SPDX-License-Identifier: MIT
// The way back from data files to a route list: a publisher who holds only
// the catalogue and the overlay gets a list to edit and pack again.
//
// The list is what lookups show: every callsign a lookup can ask for, with
// the routes of its answer in their order, NOT-via routes as "@ TEXT".
// Index entries no lookup reaches are not part of any answer, so they are
// reported, not written; the packer's filler entries are left out quietly.
// Then the proof: the list is packed again in memory, and every callsign's
// brief and full answers (text and result) are compared with the original
// pair's. Whatever a route list cannot express shows up there and is
// reported.
#ifndef KORVA_PACK_LIST_UNPACKER_H_
#define KORVA_PACK_LIST_UNPACKER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/overlay_reader.h"
#include "pack/build_report.h"
#include "pack/packed_files.h"
#include "pack/route_table.h"

namespace korva {
namespace pack {

struct UnpackReport {
  std::int64_t entries = 0;    // index entries read
  std::int64_t fillers = 0;    // the packer's filler entries, left out
  std::int64_t callsigns = 0;  // callsigns written
  std::int64_t compared = 0;   // callsigns whose answers were compared
  bool label_changed = false;  // the label had to be written otherwise
  // What the list written does not carry over, each a sentence naming the
  // entry or the callsign: unreachable entries, answers that differ once
  // the list is packed again, or the packer's refusal of the list.
  std::vector<std::string> losses;
};

// Reads the route list out of `overlay`, which must be open with the
// catalogue's regions, its header read and its CharBase set; `values` are
// the catalogue's, `entries` the number of index entries to read (the
// catalogue's count, or fewer when the file ends before). `buffers` are
// the reads' buffers, as the open left them; the proof goes on from what
// the unpacking leaves in them. Each route's callsign and text are
// appended to the table's bytes, in answer order; its line is 0.
void UnpackRouteList(const OpenedOverlay& overlay, ReadBuffers& buffers,
                     const CatalogueValues& values,
                     std::int64_t entries, RouteTable& list, UnpackReport& report);

// Writes `list` as a route list, reads that back as korva pack does,
// packs it in memory and compares, for every callsign of it and for
// one callsign of neither, the brief and the full answer of the packed
// pair with those of `overlay`. Adds a loss for each callsign that
// differs (the first few spelled out) or the packer's reasons when it
// refuses the list. True when nothing differs.
// `progress`, when given, is told how far the packing and the comparison
// have got.
bool ProveRouteList(const OpenedOverlay& overlay, ReadBuffers& buffers,
                    const CatalogueValues& values,
                    const RouteTable& list, UnpackReport& report,
                    const PackProgress& progress = PackProgress());

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_LIST_UNPACKER_H_
