// SPDX-License-Identifier: MIT
// An overlay opened to be shown whatever it holds, and its index entries
// described as the library's readers decode them: what `korva dump` prints.
#ifndef KORVA_INSPECT_ENTRY_SHOWING_H_
#define KORVA_INSPECT_ENTRY_SHOWING_H_

#include <cstdint>
#include <string>

#include "data/overlay_opening.h"
#include "data/overlay_reader.h"
#include "format/catalogue_grammar.h"

namespace korva {
namespace inspect {

enum class Showing {
  kShown,       // header read, the pair agrees
  kNoHeader,    // the catalogue's last header block is no header's (below
                // 0 or over 1000): no header read, character base 0
  kOtherIssue,  // header read, field 2 not the catalogue's issue; the
                // character base is header field 15's all the same
};

// Opens `source` as the overlay of `values` (OpenOverlayOfPair), so that its
// entries can be shown even when lookups would refuse it.
Showing OpenOverlayToShow(const CatalogueValues& values, const OverlaySource& source,
                          OpenedOverlay& overlay, ReadBuffers& buffers);

// Index entry `n` as the readers decode it: its key and marker, the
// payload after the marker (the inline text for the inline marker, the
// block number for the others, "" without a marker) and the route text it
// yields, untrimmed.
struct EntryDescription {
  std::string key, marker, payload, text;
};
void DescribeEntry(const OpenedOverlay& overlay, ReadBuffers& buffers, std::int32_t n,
                   EntryDescription& entry);

}  // namespace inspect
}  // namespace korva

#endif  // KORVA_INSPECT_ENTRY_SHOWING_H_
