// SPDX-License-Identifier: MIT
#include "pack/entry_encoding.h"

#include "format/field_packing.h"
#include "format/index_entry.h"
#include "format/overlay_layout.h"
#include "pack/list_rules.h"

namespace korva {
namespace pack {
namespace {

// A text block's first character is not part of its text.
const std::size_t kTextCharacters = kBlockCharacters - 1;

bool InSixBitAlphabet(unsigned char c, std::int32_t char_base) {
  return c >= char_base && c <= char_base + 63;
}

bool AllSixBit(std::string_view text, std::int32_t char_base) {
  for (unsigned char c : text)
    if (!InSixBitAlphabet(c, char_base)) return false;
  return true;
}

// The 6-bit alphabet for messages: "' ' to '_'".
std::string Alphabet(std::int32_t char_base) {
  return DescribeCharacter(static_cast<unsigned char>(char_base)) + " to " +
         DescribeCharacter(static_cast<unsigned char>(char_base + 63)) +
         " with CharBase " + std::to_string(char_base);
}

std::string FirstOutside(const std::string& text, std::int32_t char_base) {
  for (unsigned char c : text)
    if (!InSixBitAlphabet(c, char_base)) return DescribeCharacter(c);
  return "";
}

// True when `text` padded with blanks fills `width` characters of the
// alphabet: it is no longer, holds only the alphabet's characters, and is
// either exactly as long or the blank is a character of the alphabet.
bool FitsSixBit(std::string_view text, std::size_t width, std::int32_t char_base) {
  if (text.size() > width || !AllSixBit(text, char_base)) return false;
  return text.size() == width || InSixBitAlphabet(' ', char_base);
}

std::string Quote(const std::string& text) { return ShownText(text); }

// The position of the first byte of `text` outside printable ASCII, or
// npos.
std::size_t FirstNonAscii(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c > 126) return i;
  }
  return std::string::npos;
}

// What a route holding a byte outside printable ASCII is told.
std::string NonAsciiRoute(const char* what, const std::string& text, std::size_t at) {
  unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 128)
    return std::string(what) + " " + Quote(text) + " holds " + DescribeCharacter(c) +
           ", a control character; a route can hold only printable ASCII characters";
  return std::string(what) + " " + Quote(text) + " holds " + NonAsciiAdvice(text, at);
}

std::string PlanNotVia(const std::string& key, const std::string& text,
                       std::int32_t char_base, EntryKind& kind) {
  if (key.size() > kMaxBlockKey)
    return "key " + Quote(key) + " has " + std::to_string(key.size()) +
           " characters; a NOT-via entry holds at most " + std::to_string(kMaxBlockKey);
  const std::size_t non_ascii = FirstNonAscii(text);
  if (non_ascii != std::string::npos) return NonAsciiRoute("NOT-via route", text, non_ascii);
  if (!AllSixBit(text, char_base))
    return "NOT-via route " + Quote(text) + " holds " + FirstOutside(text, char_base) +
           "; a NOT-via route is kept in a short block, which holds only " +
           Alphabet(char_base);
  if (text.size() > kShortCharacters)
    return "NOT-via route " + Quote(text) + " has " + std::to_string(text.size()) +
           " characters; a short block holds at most 12";
  if (!FitsSixBit(text, kShortCharacters, char_base))
    return "NOT-via route " + Quote(text) + " must have exactly 12 characters: " +
           Alphabet(char_base) + " has no blank to pad it with";
  kind = EntryKind::kNotVia;
  return "";
}

// True for a callsign that CallsignProblem passes, decided without a
// message: letters, digits and '/' only, each a key character under
// `char_base`, and short enough for an entry.
bool PlainCallsign(std::string_view callsign, std::int32_t char_base) {
  if (callsign.empty() || callsign.size() > kMaxInlineKey) return false;
  for (unsigned char c : callsign)
    if (!IsCallsignCharacter(c) || !InSixBitAlphabet(c, char_base) || c == char_base)
      return false;
  return true;
}

std::string CallsignProblemOf(const std::string& callsign, std::int32_t char_base);

}  // namespace

std::string CallsignProblem(std::string_view callsign, std::int32_t char_base) {
  if (PlainCallsign(callsign, char_base)) return std::string();
  return CallsignProblemOf(std::string(callsign), char_base);
}

namespace {

std::string CallsignProblemOf(const std::string& callsign, std::int32_t char_base) {
  if (callsign.empty()) return "empty callsign";
  for (std::size_t i = 0; i < callsign.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(callsign[i]);
    if (c > 127) return "callsign " + Quote(callsign) + " holds " + NonAsciiAdvice(callsign, i);
    if (c >= kFirstMarker && c <= kLastMarker)
      return "callsign " + Quote(callsign) + " holds " + DescribeCharacter(c) +
             ", a marker character (< = > ? @), which would end its key";
    if (c == ':')
      return "callsign " + Quote(callsign) +
             " holds ':', which marks a further route of a callsign";
    if (c <= 32 || c == 127 || !InSixBitAlphabet(c, char_base) || c == char_base)
      return "callsign " + Quote(callsign) + " holds " + DescribeCharacter(c) +
             ", which a key cannot hold (keys hold " + Alphabet(char_base) +
             ", less the blank or lowest character, the markers and ':')";
    // A key with any other character is stored and found only when asked
    // for with that character: "K1ABC," is never what a logging program
    // asks for.
    if (!IsCallsignCharacter(c))
      return "callsign " + Quote(callsign) + " holds " + DescribeCharacter(c) +
             ", which no callsign holds (callsigns are letters A to Z, digits and '/')";
  }
  if (callsign.size() > kMaxInlineKey)
    return "callsign " + Quote(callsign) + " has " + std::to_string(callsign.size()) +
           " characters; an index entry holds at most " + std::to_string(kMaxInlineKey) +
           " with its route, and at most " + std::to_string(kMaxBlockKey) +
           " when the route is in a block";
  return "";
}

// ChooseEntryKind for what the fast cases below leave: its messages.
std::string ChooseEntryKindOf(const std::string& key, bool not_via, const std::string& text,
                              std::int32_t char_base, EntryKind& kind) {
  if (not_via) return PlanNotVia(key, text, char_base, kind);

  // Inline: the route runs from after the marker to the end of the entry.
  if (key.size() <= kMaxInlineKey &&
      FitsSixBit(text, kEntryCharacters - key.size() - 1, char_base)) {
    kind = EntryKind::kInline;
    return "";
  }
  if (key.size() > kMaxBlockKey)
    return "key " + Quote(key) + " has " + std::to_string(key.size()) +
           " characters, too many for an entry with a block (at most " +
           std::to_string(kMaxBlockKey) + "), and the route " + Quote(text) +
           " does not fit in the entry itself (at most " +
           std::to_string(kEntryCharacters - 1 - key.size()) + " characters of " +
           Alphabet(char_base) + ")";
  if (FitsSixBit(text, kShortCharacters, char_base)) {
    kind = EntryKind::kShortBlock;
    return "";
  }
  const std::size_t non_ascii = FirstNonAscii(text);
  if (non_ascii != std::string::npos) return NonAsciiRoute("route", text, non_ascii);
  if (text.size() > kTextCharacters)
    return "route " + Quote(text) + " has " + std::to_string(text.size()) +
           " characters; a text block holds at most 63";
  // Character 64 of a text block has no bit 6.
  if (text.size() == kTextCharacters && static_cast<unsigned char>(text.back()) >= 64)
    return "route " + Quote(text) +
           " has 63 characters and ends in " + DescribeCharacter(text.back()) +
           "; the 63rd character of a text block must be below '@' (a digit, blank "
           "or punctuation), so shorten the route by one";
  kind = EntryKind::kTextBlock;
  return "";
}

}  // namespace

std::string ChooseEntryKind(std::string_view key, bool not_via, std::string_view text,
                            std::int32_t char_base, EntryKind& kind) {
  // Most routes go inline or into a short block: decided without copies.
  if (!not_via && key.size() <= kMaxInlineKey &&
      FitsSixBit(text, kEntryCharacters - key.size() - 1, char_base)) {
    kind = EntryKind::kInline;
    return std::string();
  }
  if (!not_via && key.size() <= kMaxBlockKey && FitsSixBit(text, kShortCharacters, char_base)) {
    kind = EntryKind::kShortBlock;
    return std::string();
  }
  return ChooseEntryKindOf(std::string(key), not_via, std::string(text), char_base, kind);
}

void EntryPayload(EntryKind kind, std::size_t key_size, std::string_view text,
                  std::string& payload) {
  std::size_t width = 0;
  payload.clear();
  switch (kind) {
    case EntryKind::kInline:
      width = kEntryCharacters - key_size - 1;
      break;
    case EntryKind::kShortBlock:
    case EntryKind::kNotVia:
      width = kShortCharacters;
      break;
    case EntryKind::kTextBlock:
      width = kBlockCharacters;
      payload = ' ';
      break;
    case EntryKind::kFiller:
      return;
  }
  payload += text;
  if (payload.size() < width) payload.append(width - payload.size(), ' ');
}

PlannedEntry FillerEntry(const std::string& key) {
  PlannedEntry entry;
  entry.key = key;
  entry.kind = EntryKind::kFiller;
  return entry;
}

void EncodeEntry(const PlannedEntry& entry, std::int32_t char_base,
                 std::uint8_t (&bytes)[13]) {
  char characters[kEntryCharacters];
  std::size_t count = 0;
  auto put = [&](int code) {
    if (count < kEntryCharacters) characters[count++] = static_cast<char>(code);
  };
  for (unsigned char c : entry.key) put(c);
  switch (entry.kind) {
    case EntryKind::kInline:
      put(kMarkerInline);
      for (unsigned char c : entry.payload) put(c);
      break;
    case EntryKind::kShortBlock:
    case EntryKind::kTextBlock:
    case EntryKind::kNotVia: {
      put(entry.kind == EntryKind::kShortBlock  ? kMarkerShort
          : entry.kind == EntryKind::kTextBlock ? kMarkerText
                                                : kMarkerNotVia);
      for (unsigned char c : PackNumber(entry.block, char_base)) put(c);
      break;
    }
    case EntryKind::kFiller:
      // Nothing after the marker: shown, if ever found, as an empty line.
      put(kMarkerInline);
      while (count < kEntryCharacters) put(InSixBitAlphabet(' ', char_base) ? ' ' : char_base);
      break;
  }
  // What is left after a block number is never read.
  EncodeIndexEntry(std::string_view(characters, count), char_base, bytes);
}

void EncodeRouteEntry(std::string_view callsign, bool continuation, EntryKind kind,
                      std::string_view text, std::int32_t block, std::int32_t char_base,
                      std::uint8_t (&bytes)[13]) {
  char characters[kEntryCharacters];
  std::size_t count = 0;
  auto put = [&](char code) {
    if (count < kEntryCharacters) characters[count++] = code;
  };
  for (char c : callsign) put(c);
  if (continuation) put(':');
  switch (kind) {
    case EntryKind::kInline:
      // The route padded with blanks to the end of the entry.
      put(static_cast<char>(kMarkerInline));
      for (char c : text) put(c);
      while (count < kEntryCharacters) put(' ');
      break;
    case EntryKind::kShortBlock:
    case EntryKind::kTextBlock:
    case EntryKind::kNotVia: {
      put(static_cast<char>(kind == EntryKind::kShortBlock  ? kMarkerShort
                            : kind == EntryKind::kTextBlock ? kMarkerText
                                                            : kMarkerNotVia));
      const std::string digits = PackNumber(block, char_base);
      for (char c : digits) put(c);
      break;
    }
    case EntryKind::kFiller:
      put(static_cast<char>(kMarkerInline));
      while (count < kEntryCharacters)
        put(InSixBitAlphabet(' ', char_base) ? ' ' : static_cast<char>(char_base));
      break;
  }
  EncodeIndexEntry(std::string_view(characters, count), char_base, bytes);
}

}  // namespace pack
}  // namespace korva
