// SPDX-License-Identifier: MIT
#include "format/text_rules.h"

#include <algorithm>
#include <cstddef>

namespace korva {

std::string TrimBlanks(const std::string& text) {
  return std::string(BlanksTrimmed(text));
}

// The code page 437 letters above 127 that have a capital there.
unsigned char UpperCaseOfOther(unsigned char c) {
  // These are byte values of code page 437, not Latin-1 or UTF-8; a byte without a case here comes
  // back unchanged.
  switch (c) {
    case 132: return 142;
    case 148: return 153;
    case 129: return 154;
    case 130: return 144;
    case 164: return 165;
    case 134: return 143;
    case 135: return 128;
    default: return c;
  }
}

std::string LookedUpCallsign(const std::string& callsign) {
  std::string call = TrimBlanks(callsign);
  for (char& c : call)
    c = static_cast<char>(UpperCaseOf(static_cast<unsigned char>(c)));
  return call;
}

// Bytes are compared unsigned because plain char may be signed: byte 142 would then be negative
// and sort before "A" instead of after "Z".
int CompareKeys(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // One text is the start of the other here, so "K1" sorts before "K1A".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace korva
