// SPDX-License-Identifier: MIT
#include "lookup/lookup_driver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "data/catalogue.h"
#include "data/library_state.h"
#include "data/overlay_opening.h"
#include "data/overlay_reader.h"
#include "format/text_rules.h"
#include "format/header_fields.h"
#include "format/number_notation.h"
#include "format/overlay_layout.h"
#include "location/path_setting.h"
#include "lookup/callsign_search.h"
#include "lookup/route_text.h"
#include "platform/platform.h"

namespace korva {

const char kAnswerTitle[] = "Korva QSL Manager List, Issue ";

namespace {

const char kFullLookup[] = "FULL LOOKUP";  // 11 characters
const char kLineEnd[] = "\r\n";

// The most room the state keeps for the next answer: far beyond any
// answer of a packed list (8192 bytes).
const std::size_t kAnswerRoomKept = 64 * 1024;

// Writes `text` whole, embedded NULs included, and one NUL after it. The
// host's buffer has no size the library could respect.
void WriteAnswer(const std::string& text, char* Answer) {
  std::memcpy(Answer, text.data(), text.size());
  Answer[text.size()] = '\0';
}

// Full mode when the buffer's text begins with "FULL LOOKUP". The bytes
// are compared one at a time, so a shorter text ends the comparison at its
// NUL and nothing past it is read.
bool AsksForFullLookup(const char* Answer) {
  for (std::size_t i = 0; i < sizeof kFullLookup - 1; ++i)
    if (Answer[i] != kFullLookup[i]) return false;
  return true;
}

// CR LF pairs in the `size` bytes at `text`, found by memchr, which takes
// the bytes many at a time.
std::size_t CountLineEnds(const char* text, std::size_t size) {
  std::size_t count = 0;
  const char* const end = text + size;
  for (const char* at = text;
       (at = static_cast<const char*>(
            std::memchr(at, '\r', static_cast<std::size_t>(end - at))));) {
    ++at;
    if (at != end && *at == '\n') {
      ++count;
      ++at;
    }
  }
  return count;
}

std::size_t CountLineEnds(const std::string& text) {
  return CountLineEnds(text.data(), text.size());
}

// Where the first " - " of the `size` bytes at `text` begins, or `size`:
// each "-" found by memchr.
std::size_t FindDash(const char* text, std::size_t size) {
  if (size < 3) return size;
  const char* const end = text + size - 1;  // a "-" needs a blank after it
  for (const char* at = text + 1; at < end;) {
    at = static_cast<const char*>(std::memchr(at, '-', static_cast<std::size_t>(end - at)));
    if (at == nullptr) break;
    if (at[-1] == ' ' && at[1] == ' ') return static_cast<std::size_t>(at - 1 - text);
    ++at;
  }
  return size;
}

// A one-line answer holding " - " is cut there (brief mode) or split into
// a line per part (full mode): every " - " becomes a line end, left to
// right, without overlaps. Answers of two or more lines stay as they are.
// The lines are the `size` bytes at `lines` (the title line before them
// ends with CR LF, so nothing found there straddles it); both rules only
// shorten them, so they are rewritten in place. Returns their new size.
std::size_t ApplyDashRule(bool FullMode, char* lines, std::size_t size, bool& CountFlag) {
  const std::size_t dash = FindDash(lines, size);
  if (dash == size || CountLineEnds(lines, size) >= 2) return size;
  if (!FullMode) {
    lines[dash] = '\r';
    lines[dash + 1] = '\n';
    CountFlag = false;
    return dash + 2;
  }
  std::size_t out = 0;
  std::size_t from = 0;
  for (std::size_t at = dash; at != size;) {
    std::memmove(lines + out, lines + from, at - from);
    out += at - from;
    lines[out++] = '\r';
    lines[out++] = '\n';
    from = at + 3;
    at = from + FindDash(lines + from, size - from);
  }
  std::memmove(lines + out, lines + from, size - from);
  out += size - from;
  CountFlag = true;
  return out;
}

std::int32_t AnswerNoDatabase(const LibraryState& state, char* Answer) {
  WriteAnswer("KORVA DATABASE NOT FOUND: " + state.DatabaseDir + kCatalogueName,
              Answer);
  return kErrNoDatabase;
}

std::int32_t AnswerBadOverlay(const std::string& OverlayName, char* Answer) {
  WriteAnswer(OverlayName + " missing or corrupt." + kLineEnd, Answer);
  return kErrBadOverlay;
}

// Steps that need the overlay: opening it with the catalogue's values (the
// issue check), then the answer.
std::int32_t AnswerFromOverlay(LibraryState& state, const std::string& Callsign,
                               bool FullMode, const std::string& OverlayName,
                               const CatalogueValues& values, char* Answer) {
  OpenedOverlay& overlay = state.Overlay;
  if (OpenOverlayOfPair(values, FileSource(overlay.File), overlay,
                        state.Buffers, &state.LastHeader) !=
      OverlayOpening::kOpened)
    return AnswerBadOverlay(OverlayName, Answer);

  std::string& text = state.AnswerText;
  const std::int32_t result =
      AnswerCallsign(overlay, state.Buffers, state.IssueText, values.IssueLabel, Callsign,
                     FullMode, state.QueryCall, text);
  WriteAnswer(text, Answer);
  // The room of a long answer (a hostile list's) is not kept.
  if (text.capacity() > kAnswerRoomKept) std::string().swap(text);
  return result;
}

std::int32_t LookUp(LibraryState& state, const std::string& Callsign,
                    char* Answer) {
  const bool FullMode = AsksForFullLookup(Answer);

  if (!state.OverlayHeaderCreated) {
    for (std::string& field : state.Overlay.Header) field.clear();
    state.OverlayHeaderCreated = true;
  }
  if (state.DatabaseDir.empty())
    state.DatabaseDir = DirectoryPart(HostProgramPath());
  // An empty directory cannot be made current; the lookup then works in
  // whatever directory is current.
  if (!state.DatabaseDir.empty()) Os().SetCurrentDir(state.DatabaseDir);

  // The texts a data file grows are bounded only by the file: a catalogue
  // label or a header may need more memory than a 32-bit host has left.
  // That is the one failure reported by exception here, and it must not
  // reach the host: the file being read then counts as one that cannot be
  // read, and the guards have closed whatever was open.
  const std::string& OverlayName = state.OverlayName;
  bool overlay_named = false;
  try {
    bool usable = false;
    CatalogueValues values;
    ReadCatalogueAt(state.DatabaseDir, state.LastCatalogue, usable, values);
    if (!usable) return AnswerNoDatabase(state, Answer);

    AssignIssueText(values.IssueNumber, state.IssueText);
    state.OverlayName.assign(state.DatabaseDir);
    AppendOverlayFileName(values.IssueNumber, state.OverlayName);
    overlay_named = true;
    // A missing overlay is created empty; its header then reads empty.
    state.Overlay.File = Os().OpenOrCreate(OverlayName, false);
    FileGuard overlay_open(state.Overlay.File);
    return AnswerFromOverlay(state, Callsign, FullMode, OverlayName, values,
                             Answer);
  } catch (const std::bad_alloc&) {
    if (!overlay_named) return AnswerNoDatabase(state, Answer);
    return AnswerBadOverlay(OverlayName, Answer);
  }
}

}  // namespace

namespace {

// The callsign as it is looked up (LookedUpCallsign), into QueryCall's
// own room.
void TakeQueryCall(std::string_view callsign, std::string& QueryCall) {
  const std::string_view trimmed = BlanksTrimmed(callsign);
  if (QueryCall.size() != trimmed.size()) QueryCall.resize(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size(); ++i)
    QueryCall[i] = static_cast<char>(UpperCaseOf(static_cast<unsigned char>(trimmed[i])));
}

// The answer below its title line, which `Answer` holds on entry and
// which holds TitleLineEnds CR LF pairs: the query, the search, the lines,
// the " - " rule and the result. `Text` is std::string or AnswerText.
template <class Text>
std::int32_t AnswerBelowTitle(const OpenedOverlay& overlay, ReadBuffers& buffers,
                              ProbeCache* probes, std::size_t TitleLineEnds,
                              std::string_view Callsign, bool FullMode,
                              std::string& QueryCall, Text& Answer) {
  TakeQueryCall(Callsign, QueryCall);
  if (QueryCall.empty()) {
    Answer.assign("No Callsign Entered!\r\n");
    return kErrNoCallsign;
  }

  std::int32_t EntryNo = 0;
  std::string Key;
  FindIndexEntry(overlay, buffers, QueryCall, EntryNo, Key, probes);
  bool CountFlag = false;
  if (!Key.empty() && Key[0] == kMarkerText) {
    Key.erase(std::remove(Key.begin(), Key.end(), kMarkerText), Key.end());
    CountFlag = true;
  }
  const std::size_t lines_from = Answer.size();
  AppendRouteText(overlay, buffers, QueryCall, Key, EntryNo, Answer);
  Answer.resize(lines_from + ApplyDashRule(FullMode, Answer.data() + lines_from,
                                           Answer.size() - lines_from, CountFlag));
  if (EntryNo == 0) return 0;
  // The title ends in CR LF, so no pair straddles it and the lines.
  const std::int64_t n =
      static_cast<std::int64_t>(
          TitleLineEnds +
          CountLineEnds(Answer.data() + lines_from, Answer.size() - lines_from)) -
      1;
  if (n == 1 && !CountFlag) return -1;
  return static_cast<std::int32_t>(n);
}

}  // namespace

std::size_t FormatAnswerTitle(const std::string& IssueText, const std::string& IssueLabel,
                              std::string& Title) {
  Title.assign(kAnswerTitle);
  Title += IssueText;
  Title += ", ";
  Title += IssueLabel;
  Title += kLineEnd;
  return CountLineEnds(Title);
}

// The answer is built in place: the title line, then the lines after it.
std::int32_t AnswerCallsign(const OpenedOverlay& overlay, ReadBuffers& buffers,
                            const std::string& IssueText,
                            const std::string& IssueLabel,
                            const std::string& Callsign, bool FullMode,
                            std::string& QueryCall, std::string& Answer) {
  const std::size_t title_ends = FormatAnswerTitle(IssueText, IssueLabel, Answer);
  return AnswerBelowTitle(overlay, buffers, nullptr, title_ends, Callsign, FullMode, QueryCall,
                          Answer);
}

std::int32_t AnswerCallsignUnder(const OpenedOverlay& overlay, ReadBuffers& buffers,
                                 ProbeCache* probes, std::string_view Title,
                                 std::size_t TitleLineEnds, std::string_view Callsign,
                                 bool FullMode, std::string& QueryCall, std::string& Answer) {
  Answer.assign(Title.data(), Title.size());
  return AnswerBelowTitle(overlay, buffers, probes, TitleLineEnds, Callsign, FullMode,
                          QueryCall, Answer);
}

std::int32_t AnswerCallsignUnder(const OpenedOverlay& overlay, ReadBuffers& buffers,
                                 ProbeCache* probes, std::string_view Title,
                                 std::size_t TitleLineEnds, std::string_view Callsign,
                                 bool FullMode, std::string& QueryCall, AnswerText& Answer) {
  Answer.StartWithTitle(Title);
  return AnswerBelowTitle(overlay, buffers, probes, TitleLineEnds, Callsign, FullMode,
                          QueryCall, Answer);
}

std::int32_t LookUpCallsign(LibraryState& state, const char* Callsign,
                            char* Answer) {
  return LookUp(state, Callsign ? std::string(Callsign) : std::string(),
                Answer);
}

// The callsign is copied before "FULL LOOKUP" goes into the buffer, so a
// host that hands one buffer for both still has its own callsign looked up.
std::int32_t LookUpCallsignFull(LibraryState& state, const char* Callsign,
                                char* Answer) {
  const std::string callsign = Callsign ? Callsign : "";
  std::memcpy(Answer, kFullLookup, sizeof kFullLookup);
  return LookUp(state, callsign, Answer);
}

}  // namespace korva
