#include "pack/list_rules.h"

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
  for (unsigned char c : label) {
    if (c == '"') return "the label cannot hold a double quote";
    if (c < 32 || c == 127)
      return "the label holds " + DescribeCharacter(c) + ", a control character";
  }
  return "";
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
