// SPDX-License-Identifier: MIT
// Whether an answer begins with the title line every answer of a list
// has: the tool tells a 301 or 302 of a lookup (no title, a message) from
// a found callsign with 301 or 302 route lines (title first).
#ifndef KORVA_INSPECT_ANSWER_TITLE_H_
#define KORVA_INSPECT_ANSWER_TITLE_H_

#include <string_view>

namespace korva {
namespace inspect {

bool StartsWithAnswerTitle(std::string_view answer);

}  // namespace inspect
}  // namespace korva

#endif  // KORVA_INSPECT_ANSWER_TITLE_H_
