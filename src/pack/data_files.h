// SPDX-License-Identifier: MIT
// Packs a route list into the bytes of its two data files: the catalogue
// KORMAN.REC and the overlay "KV" + issue + ".OVL".
//
// Overlay layout, all offsets counted from 0:
// - header blocks 0 to HeaderLast at 56 * i (HeaderBase 0), at most four,
//   so that they end before the index;
// - index entries 19 to 18 + EntryCount at 13 * n;
// - text blocks 0, 1, ... after the index: block n at 56 * (n + TextBase - 1) - 1;
// - short blocks 0, 1, ... after those: block n at 9 * (n + ShortBase - 1) - 1.
// Identical blocks are written once and shared by every entry that uses
// them.
#ifndef KORVA_PACK_DATA_FILES_H_
#define KORVA_PACK_DATA_FILES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "pack/route_list.h"
#include "pack/route_table.h"

namespace korva {
namespace pack {

struct PackedFiles {
  std::string catalogue;     // the bytes of KORMAN.REC
  std::string overlay_name;  // "KV123.OVL"
  std::string overlay;       // its bytes
  CatalogueValues values;    // what the catalogue says

  std::int64_t callsigns = 0;
  std::int64_t routes = 0;
  std::int64_t fillers = 0;  // index entries that carry no route
  std::int64_t text_blocks = 0;
  std::int64_t short_blocks = 0;
};

// Header field 1 of every overlay the packer writes.
extern const char kOverlayFormatName[];

// Packs `list`. On refusal returns false with every reason in `errors`,
// each beginning "source:line:" where a line is known. Callsigns are
// upper-cased (a to z). Every callsign and route written is checked to be
// found and shown by the library's search and walk.
// Told how far packing has got: `stage` names what is counted ("routes
// checked", "callsigns verified"), `done` of `total` of them are through.
// Called at the start of each stage and every few thousand items.
typedef std::function<void(const char* stage, std::int64_t done,
                           std::int64_t total)>
    PackProgress;

bool BuildDataFiles(const RouteList& list, const std::string& source,
                    PackedFiles& files, std::vector<std::string>& errors,
                    const PackProgress* progress = nullptr);

// The same for a list in the compact form, which the caller gives up: its
// callsigns are upper-cased where they lie, and when every route has a line
// (a parsed list's messages name lines, so the order does not show in
// them) its routes are put in key order on the way, which a large list
// packs faster for. The list's routes and bytes are let go before this
// returns, so that a caller publishing the files does not hold them too.
bool BuildDataFiles(RouteTable&& list, const std::string& source, PackedFiles& files,
                    std::vector<std::string>& errors, const PackProgress* progress = nullptr);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_DATA_FILES_H_
