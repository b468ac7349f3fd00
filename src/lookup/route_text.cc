// SPDX-License-Identifier: MIT
#include "lookup/route_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "data/overlay_reader.h"
#include "data/record_parser.h"
#include "format/text_rules.h"
#include "format/index_entry.h"
#include "format/overlay_layout.h"
#include "lookup/index_range.h"
#include "lookup/answer_text.h"

namespace korva {

const char PublisherWebAddress[] = KORVA_PUBLISHER_WEB_ADDRESS;

namespace {

const char kLineEnd[] = "\r\n";

// "ABC(95CB)" becomes "ABC: 95 or later CBA": the two characters in front
// of "CB)" are kept, the one before them is dropped, and so is everything
// from the first "CB)" on. The rule needs those three characters in front
// of "CB)"; with fewer there is nothing to keep in their place, so the text
// is left as it stands rather than cut at a position before its start.
// AppendRoute makes the new text.
// Where "CB)" first stands in `text`, or npos: each "C" found by memchr.
std::size_t FindBureauYear(std::string_view text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* at = begin; end - at >= 3;) {
    at = static_cast<const char*>(std::memchr(at, 'C', static_cast<std::size_t>(end - at - 2)));
    if (at == nullptr) break;
    if (at[1] == 'B' && at[2] == ')') return static_cast<std::size_t>(at - begin);
    ++at;
  }
  return std::string_view::npos;
}

// Appends the route shown for entry text `text` of the entry with key
// `key`: the fixed rewrites, in this order. Nothing is copied but the
// route itself, unless "CB)" asks for a new text. The text is trimmed
// once: "CB)" holds no blank, so the first one in the trimmed text is the
// first in the whole, and only a rewritten text is trimmed again.
template <class Text>
void AppendRoute(std::string_view text, std::string_view key, Text& Lines) {
  std::string_view shown = BlanksTrimmed(text);
  std::string rewritten;
  if (shown == "H") {
    shown = "Home Call";
  } else if (shown == "PIRATE") {
    shown = "PIRATE named Brak.  Sorry about that!";
  } else {
    const std::size_t found = FindBureauYear(shown);
    const std::size_t at = found == std::string_view::npos
                               ? found
                               : found + static_cast<std::size_t>(shown.data() - text.data());
    if (at != std::string_view::npos && at >= 3) {
      rewritten.assign(text.substr(0, at - 3));
      rewritten += ": ";
      rewritten += text.substr(at - 2, 2);
      rewritten += " or later CBA";
      shown = BlanksTrimmed(rewritten);
    }
  }
  if (shown.substr(0, 2) == "- ") {
    Lines += key;
    Lines += ' ';
  }
  Lines += shown;
}

template <class Text>
void AppendNotFound(const std::string& QueryCall, Text& Lines) {
  Lines += std::string_view("A route for ");
  Lines += std::string_view(QueryCall);
  Lines += std::string_view(" was not found.");
  Lines += std::string_view(kLineEnd);
  Lines += std::string_view("Please visit ");
  Lines += std::string_view(PublisherWebAddress);
  Lines += std::string_view(" for possible updates...");
  Lines += std::string_view(kLineEnd);
}

// One index entry as ReadIndexEntry decodes it, held in place: the
// sixteen characters, the marker's position (0 for none), and views of the
// key and the marker into the characters.
struct Entry {
  char full[kEntryCharacters];
  std::int32_t marker_pos = 0;
  std::string_view Full() const { return std::string_view(full, sizeof full); }
  std::string_view Key() const {
    return Full().substr(0, marker_pos == 0 ? sizeof full
                                            : static_cast<std::size_t>(marker_pos - 1));
  }
  std::string_view Marker() const {
    return marker_pos == 0 ? std::string_view()
                           : Full().substr(static_cast<std::size_t>(marker_pos - 1), 1);
  }
};

// Reads entry `number`; the entry the search found, still in EntryBuf, is
// decoded from there instead of read again. LastMarker follows every entry
// read, as ReadIndexEntry leaves it.
void ReadEntry(const OpenedOverlay& overlay, ReadBuffers& buffers,
               std::int64_t number, Entry& entry) {
  if (buffers.FoundInEntryBuf != 0 && buffers.FoundInEntryBuf == number) {
    buffers.FoundInEntryBuf = 0;
    entry.marker_pos =
        DecodeEntryCharacters(buffers.EntryBuf, overlay.CharBase, entry.full);
  } else {
    entry.marker_pos = ReadIndexEntryCharacters(
        overlay, buffers, static_cast<std::int32_t>(number), entry.full);
  }
  TakeLastMarker(buffers, entry.full, entry.marker_pos);
}

template <class Text>
void AppendLine(const OpenedOverlay& overlay, ReadBuffers& buffers,
                const Entry& entry, Text& Lines) {
  char scratch[64];
  const std::string_view text = EntryTextView(
      overlay, buffers, entry.Full(), entry.Marker(), entry.marker_pos, scratch);
  if (MarkerIs(entry.Marker(), kMarkerNotVia)) {
    Lines += ' ';
    Lines += entry.Key();
    Lines += std::string_view(" is NOT via ");
    AppendRoute(text, entry.Key(), Lines);
    Lines += '.';
  } else {
    AppendRoute(text, entry.Key(), Lines);
  }
  Lines += std::string_view(kLineEnd);
}

// An entry whose 13 bytes all lie at or past the end of the overlay decodes
// from zero bytes, like every entry after it. With a catalogue that claims
// more entries than the file has, such entries can carry the very key being
// shown (sixteen characters of code CharBase), and the scan would then run
// on for up to two thousand million entries, building lines all the way.
// None of them holds anything the file says, so the scan ends in front of
// the first of them.
bool LiesPastEndOfOverlay(const OpenedOverlay& overlay, std::int64_t number) {
  return kEntrySize * number >= overlay.Size;
}

// ContinuesRoutesOf for the key of a decoded entry: the key is the
// callsign (unless the callsign ends in ":", which the key's own ":"
// would take), or the callsign and one ":".
bool KeyContinuesRoutesOf(std::string_view key, std::string_view QueryCall) {
  const std::size_t length = QueryCall.size();
  if (key.size() == length)
    return key == QueryCall && (length == 0 || QueryCall.back() != ':');
  return key.size() == length + 1 && key.back() == ':' &&
         key.substr(0, length) == QueryCall;
}

}  // namespace

void AppendEntryLine(const OpenedOverlay& overlay, ReadBuffers& buffers,
                     const char (&full)[16], std::int32_t marker_pos, std::string& Lines) {
  Entry entry;
  std::copy(full, full + sizeof entry.full, entry.full);
  entry.marker_pos = marker_pos;
  AppendLine(overlay, buffers, entry, Lines);
}

bool ContinuesRoutesOf(std::string_view key, std::string_view QueryCall) {
  if (!key.empty() && key.back() == ':') key.remove_suffix(1);
  return key == QueryCall;
}

// The found entry and every entry directly after it whose key is the
// callsign, or the callsign and one ":" (a continuation), each give one
// line. The found entry comes from EntryBuf when the search has just read
// it there. The entry that ends the scan is read once, to learn its key;
// when it does continue the callsign, that read is used for its line
// instead of reading it again.
void ComposeRouteText(const OpenedOverlay& overlay, ReadBuffers& buffers,
                      const std::string& QueryCall, const std::string& Key,
                      std::int32_t& EntryNo, std::string& Lines) {
  Lines.clear();
  AppendRouteText(overlay, buffers, QueryCall, Key, EntryNo, Lines);
}

namespace {

template <class Text>
void AppendRouteTextTo(const OpenedOverlay& overlay, ReadBuffers& buffers,
                       const std::string& QueryCall, const std::string& Key,
                       std::int32_t& EntryNo, Text& Lines) {
  if (EntryNo <= 0) {
    AppendNotFound(QueryCall, Lines);
    return;
  }
  if (Key != QueryCall) return;

  const std::int64_t last = LastIndexEntry(overlay);
  std::int64_t number = EntryNo;
  Entry entry;
  ReadEntry(overlay, buffers, number, entry);
  for (;;) {
    AppendLine(overlay, buffers, entry, Lines);
    ++number;
    if (number > last || LiesPastEndOfOverlay(overlay, number)) break;
    // The entry after is decoded (a word at a time) once: its key ends
    // the scan or its characters make the next line.
    ReadIndexEntryBytes(overlay, buffers, static_cast<std::int32_t>(number));
    entry.marker_pos = DecodeEntryCharacters(buffers.EntryBuf, overlay.CharBase, entry.full);
    TakeLastMarker(buffers, entry.full, entry.marker_pos);
    if (!KeyContinuesRoutesOf(entry.Key(), QueryCall)) break;
  }
  // Only an entry past the largest 32-bit number could overflow here; the
  // driver asks no more than whether EntryNo is 0.
  EntryNo = static_cast<std::int32_t>(
      std::min<std::int64_t>(number, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void AppendRouteText(const OpenedOverlay& overlay, ReadBuffers& buffers,
                     const std::string& QueryCall, const std::string& Key,
                     std::int32_t& EntryNo, std::string& Lines) {
  AppendRouteTextTo(overlay, buffers, QueryCall, Key, EntryNo, Lines);
}

void AppendRouteText(const OpenedOverlay& overlay, ReadBuffers& buffers,
                     const std::string& QueryCall, const std::string& Key,
                     std::int32_t& EntryNo, AnswerText& Lines) {
  AppendRouteTextTo(overlay, buffers, QueryCall, Key, EntryNo, Lines);
}

}  // namespace korva
