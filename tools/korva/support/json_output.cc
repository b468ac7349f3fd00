// SPDX-License-Identifier: MIT
#include "tools/korva/support/json_output.h"

namespace korva {
namespace tool {

// Builds JSON text from raw bytes, one pass per string, and joins such strings into arrays.
std::string JsonString(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : bytes) {
    // Unsigned, or a byte from 0x80 up could be negative and index outside kHex.
    unsigned char b = static_cast<unsigned char>(c);
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20 || b >= 0x7f) {
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string JsonStringArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    // No comma before the first item; an empty vector gives [].
    if (i) out += ",";
    out += JsonString(items[i]);
  }
  out += "]";
  return out;
}

}  // namespace tool
}  // namespace korva
