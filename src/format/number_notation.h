// SPDX-License-Identifier: MIT
// Numbers as the catalogue and the overlay header write them.
//
// Decimal with an optional sign, fraction and exponent ("E", "e", "D" or
// "d"), or "&" with a radix letter ("&H" hex, "&B" binary, "&O"/"&Q" octal,
// "&" and a digit octal). Reading stops at the first character that does
// not fit; text with no number at its start reads as 0. The value is
// rounded to the nearest integer, a half going to the even neighbour, and a
// value outside the 32-bit range reads as -2147483648.
#ifndef KORVA_FORMAT_NUMBER_NOTATION_H_
#define KORVA_FORMAT_NUMBER_NOTATION_H_

#include <cstdint>
#include <string_view>

namespace korva {

// Reads the number at the start of `text` into `value`.
void ReadNumber(std::string_view text, std::int32_t& value);

}  // namespace korva

#endif  // KORVA_FORMAT_NUMBER_NOTATION_H_
