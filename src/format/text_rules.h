// SPDX-License-Identifier: MIT
// The text rules that the lookup, the path setting and the tools share:
// what counts as a blank, how a callsign is upper-cased, and the order of
// index keys.
#ifndef KORVA_FORMAT_TEXT_RULES_H_
#define KORVA_FORMAT_TEXT_RULES_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace korva {

// `text` without blanks (byte 32) at either end; nothing else is trimmed,
// a TAB is an ordinary character.
std::string TrimBlanks(const std::string& text);

// The same rule as a view into `text`, for readers that copy nothing.
// Inline: a lookup trims its callsign and every route it shows.
// Route texts come padded with blanks to their block's end, so the end
// is trimmed eight bytes at a time while eight blanks are there.
inline std::string_view BlanksTrimmed(std::string_view text) {
  std::size_t first = 0, end = text.size();
  while (first < end && text[first] == ' ') ++first;
  const char kEightBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (end - first >= 8 && std::memcmp(text.data() + end - 8, kEightBlanks, 8) == 0)
    end -= 8;
  while (end > first && text[end - 1] == ' ') --end;
  return text.substr(first, end - first);
}

// "a" to "z" and the code page 437 letters a-, o- and u-umlaut, e-acute,
// n-tilde, a-ring and c-cedilla become their capitals; no other byte
// changes. Inline for the bytes below 128; UpperCaseOfOther takes the rest.
unsigned char UpperCaseOfOther(unsigned char c);
inline unsigned char UpperCaseOf(unsigned char c) {
  if (c < 128) return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
  return UpperCaseOfOther(c);
}

// The callsign as a lookup searches for it: blanks trimmed, then every
// byte upper-cased.
std::string LookedUpCallsign(const std::string& callsign);

// Key order of the index: unsigned bytes over the common length, then the
// shorter text is the smaller. Below 0, 0 or above 0 as `a` sorts before,
// with or after `b`.
int CompareKeys(std::string_view a, std::string_view b);

}  // namespace korva

#endif  // KORVA_FORMAT_TEXT_RULES_H_
