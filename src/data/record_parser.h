// SPDX-License-Identifier: MIT
// The route text of an index entry: inline, in a text block, or in a short
// block, as its marker says.
#ifndef KORVA_DATA_RECORD_PARSER_H_
#define KORVA_DATA_RECORD_PARSER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "data/overlay_reader.h"

namespace korva {

// Text of the entry whose decoded characters, marker and marker position
// ReadIndexEntry returned. Reads at most one block of the open overlay.
void ReadEntryText(const OpenedOverlay& overlay, ReadBuffers& buffers,
                   std::string_view Full,
                   std::string_view Marker, std::int32_t MarkerPos,
                   std::string& Text);

// The same text as a view, built in `scratch` (or a fixed text): the
// composer's form, which copies nothing.
std::string_view EntryTextView(const OpenedOverlay& overlay, ReadBuffers& buffers,
                               std::string_view Full,
                               std::string_view Marker, std::int32_t MarkerPos,
                               char (&scratch)[64]);

}  // namespace korva

#endif  // KORVA_DATA_RECORD_PARSER_H_
