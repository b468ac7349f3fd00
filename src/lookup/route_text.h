// SPDX-License-Identifier: MIT
#ifndef KORVA_LOOKUP_ROUTE_TEXT_H_
#define KORVA_LOOKUP_ROUTE_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "data/overlay_reader.h"
#include "lookup/answer_text.h"

namespace korva {

// The list publisher's web address shown in the not-found message; a
// build-time setting (CMake cache variable KORVA_PUBLISHER_WEB_ADDRESS).
extern const char PublisherWebAddress[];

// The route lines of the entry EntryNo and the entries after it that belong
// to the callsign QueryCall, each ended by CR LF; or the two not-found lines
// when EntryNo is 0 or less. When lines are shown, EntryNo ends as the
// number of the entry after the last one shown.
void ComposeRouteText(const OpenedOverlay& overlay, ReadBuffers& buffers,
                      const std::string& QueryCall,
                      const std::string& Key, std::int32_t& EntryNo,
                      std::string& Lines);

// ComposeRouteText, the lines appended to what `Text` already holds (the
// answer's title line), so that the answer is made in one text.
void AppendRouteText(const OpenedOverlay& overlay, ReadBuffers& buffers,
                     const std::string& QueryCall,
                     const std::string& Key, std::int32_t& EntryNo,
                     std::string& Text);

// The same into a list's answer room.
void AppendRouteText(const OpenedOverlay& overlay, ReadBuffers& buffers,
                     const std::string& QueryCall,
                     const std::string& Key, std::int32_t& EntryNo,
                     AnswerText& Text);

// The answer line of one index entry, CR LF ended, appended to `Lines` as
// a lookup shows it: `full` holds the entry's sixteen characters and
// `marker_pos` its marker's position, as ReadIndexEntryCharacters gives
// them (LastMarker taken). For a walk over every entry, which shows each
// entry's line without looking a callsign up.
void AppendEntryLine(const OpenedOverlay& overlay, ReadBuffers& buffers,
                     const char (&full)[16], std::int32_t marker_pos, std::string& Lines);

// True when an entry with key `key` carries a further route of QueryCall,
// so that the walk of ComposeRouteText goes on over it: its key is the
// callsign, or the callsign and one ":".
bool ContinuesRoutesOf(std::string_view key, std::string_view QueryCall);

}  // namespace korva

#endif  // KORVA_LOOKUP_ROUTE_TEXT_H_
