// SPDX-License-Identifier: MIT
#include "pack/list_rules.h"

#include <cstdint>
#include <cstdio>

namespace korva {
namespace pack {

std::string DescribeCharacter(unsigned char c) {
  if (c >= 32 && c < 127) return std::string("'") + static_cast<char>(c) + "'";
  char text[16];
  std::snprintf(text, sizeof text, "byte 0x%02X", c);
  return text;
}

std::string LabelProblem(const std::string& label) {
  // The title line shows the label's bytes as they are, in whatever code
  // page the host uses: like a route, a label holds printable ASCII only,
  // and an accented letter is refused with the plain text to write.
  for (std::size_t i = 0; i < label.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(label[i]);
    if (c == '"') return "the label cannot hold a double quote";
    if (c < 32 || c == 127)
      return "the label holds " + DescribeCharacter(c) + ", a control character";
    if (c > 127) return "the label holds " + NonAsciiAdvice(label, i);
  }
  if (label.size() > kMaxLabelCharacters)
    return "the label " + ShownText(label) + " has " + std::to_string(label.size()) +
           " characters; at most " + std::to_string(kMaxLabelCharacters) +
           " fit the title line of every answer";
  return "";
}

std::string ShownText(const std::string& text) {
  const std::size_t kShown = 60;
  std::string shown = "'";
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size() && characters < kShown; ++i, ++characters) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c < 127 && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, c == '\\' ? "\\\\" : "\\x%02X", c);
      shown += escaped;
    }
  }
  shown += "'";
  if (text.size() > kShown)
    shown += "... (" + std::to_string(text.size()) + " characters in all)";
  return shown;
}

namespace {

// Latin letters U+00C0 to U+017F without their accents; "" where there is
// no plain letter (the multiplication and division signs).
const char* const kLatin1Letters[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    "D", "N", "O", "O", "O", "O", "O", "",  "O", "U", "U", "U", "U", "Y", "TH", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "y"};
const char kExtendedALetters[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiJjJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOo"
    "RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

std::string PlainLetterOf(std::uint32_t code) {
  if (code >= 0xC0 && code <= 0xFF) return kLatin1Letters[code - 0xC0];
  if (code >= 0x100 && code <= 0x17F) {
    if (code == 0x152) return "OE";
    if (code == 0x153) return "oe";
    if (code == 0x132) return "IJ";
    if (code == 0x133) return "ij";
    return std::string(1, kExtendedALetters[code - 0x100]);
  }
  return "";
}

// The code point of the UTF-8 sequence at `at`, and its length; false
// when the bytes there are no well-formed sequence.
bool DecodeUtf8(const std::string& text, std::size_t at, std::uint32_t& code,
                std::size_t& length) {
  unsigned char first = static_cast<unsigned char>(text[at]);
  length = first >= 0xF0 && first <= 0xF4 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
  if (length == 0 || first > 0xF4 || at + length > text.size()) return false;
  code = first & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return false;
    code = (code << 6) | (next & 0x3F);
  }
  return true;
}

}  // namespace

std::string NonAsciiAdvice(const std::string& text, std::size_t at) {
  std::uint32_t code = 0;
  std::size_t length = 0;
  const bool utf8 = DecodeUtf8(text, at, code, length);
  std::string what;
  if (utf8) {
    char name[64];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    what = "'" + text.substr(at, length) + "' (" + name + ")";
  } else {
    code = static_cast<unsigned char>(text[at]);
    what = DescribeCharacter(static_cast<unsigned char>(text[at])) + ", not UTF-8 (" +
           (PlainLetterOf(code).empty() ? std::string("a character of another code page")
                                        : "an accented letter in Latin-1") + ")";
  }
  std::string advice = what + "; the data files hold only printable ASCII (blank to '~')";
  // The whole text with every accented letter made plain, when all of
  // them have a plain form.
  std::string plain;
  bool all_plain = true;
  for (std::size_t i = 0; i < text.size() && all_plain;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c < 127) {
      plain += static_cast<char>(c);
      ++i;
      continue;
    }
    std::uint32_t point = c;
    std::size_t step = 1;
    if (utf8 && !DecodeUtf8(text, i, point, step)) step = 1, point = 0;
    std::string letter = PlainLetterOf(point);
    if (letter.empty()) all_plain = false;
    plain += letter;
    i += step;
  }
  if (all_plain)
    return advice + ": write " + ShownText(plain) + " instead";
  return advice + ": write the text in plain letters, digits and punctuation";
}

bool IsCallsignCharacter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/';
}

std::string CharBaseProblem(std::int32_t char_base) {
  // Markers are 60 to 64, so the base must leave them reachable from 6-bit
  // values (at most 60); the packer also needs the lowest character of the
  // alphabet, code CharBase itself, to be neither ":" (58) nor a marker,
  // since it ends the keys of its filler entries.
  if (char_base < 1 || char_base > 57)
    return "character base " + std::to_string(char_base) + " is outside 1 to 57";
  return "";
}

std::string UpperCaseCallsign(const std::string& callsign) {
  std::string upper = callsign;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

}  // namespace pack
}  // namespace korva
