// SPDX-License-Identifier: MIT
// JSON text for the tool's --json output.
//
// The library's texts are single-byte text in the host's code page, while
// JSON is UTF-8. Bytes 0x80 to 0xFF are therefore written as the escapes
// \u0080 to \u00FF (each byte read as the code point of the same number),
// so that the output is always valid JSON and a reader gets every byte
// back; control bytes are escaped too.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_JSON_OUTPUT_H_
#define KORVA_TOOLS_KORVA_SUPPORT_JSON_OUTPUT_H_

#include <string>
#include <vector>

namespace korva {
namespace tool {

// `bytes` as a JSON string literal, quotes included.
std::string JsonString(const std::string& bytes);

// A JSON array of string literals.
std::string JsonStringArray(const std::vector<std::string>& items);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_JSON_OUTPUT_H_
