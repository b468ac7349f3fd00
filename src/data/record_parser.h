// The route text of an index entry: inline, in a text block, or in a short
// block, as its marker says.
#ifndef KORVA_DATA_RECORD_PARSER_H_
#define KORVA_DATA_RECORD_PARSER_H_

#include <cstdint>
#include <string>

#include "data/overlay_reader.h"

namespace korva {

// Text of the entry whose decoded characters, marker and marker position
// ReadIndexEntry returned. Reads at most one block of the open overlay.
void ReadEntryText(OverlayReader& overlay, const std::string& Full,
                   const std::string& Marker, std::int32_t MarkerPos,
                   std::string& Text);

}  // namespace korva

#endif  // KORVA_DATA_RECORD_PARSER_H_
