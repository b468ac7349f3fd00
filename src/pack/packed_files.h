// SPDX-License-Identifier: MIT
// The two data files of one packed issue, in memory: the catalogue
// KORMAN.REC and the overlay "KV" + issue + ".OVL", as the packer builds
// them (pack/overlay_builder.h) and the publisher writes them.
#ifndef KORVA_PACK_PACKED_FILES_H_
#define KORVA_PACK_PACKED_FILES_H_

#include <cstdint>
#include <string>

#include "data/catalogue.h"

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

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_PACKED_FILES_H_
