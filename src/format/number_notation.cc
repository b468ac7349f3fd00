// SPDX-License-Identifier: MIT
#include "format/number_notation.h"

#include <cstddef>
#include <limits>
#include <string>

namespace korva {
namespace {

const std::int32_t kOutOfRange = std::numeric_limits<std::int32_t>::min();

// Exponents beyond this magnitude plus the length of the text already put
// any non-zero mantissa outside the 32-bit range (or below one half): the
// digits of the text can move the decimal point by at most its length. So
// the digits after that need not be accumulated, and a thousand-digit
// exponent cannot overflow. (Header field 15 has no length limit, so the
// text's length has to count: "5", 10^7 zeros and the exponent -10000000
// still make 5.)
const std::int64_t kExponentCap = 1000000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of `c` as a digit of `radix`, or -1 when it is none.
int DigitValue(char c, int radix) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  return v < radix ? v : -1;
}

std::int32_t InRangeOrMarker(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max())
    return kOutOfRange;
  return static_cast<std::int32_t>(v);
}

// "&H1F", "&B101", "&O17", "&Q17", "&17". `at` is just past the "&".
std::int32_t ReadRadixNumber(std::string_view text, std::size_t at) {
  int radix = 8;
  if (at < text.size()) {
    switch (text[at]) {
      case 'H': case 'h': radix = 16; ++at; break;
      case 'B': case 'b': radix = 2; ++at; break;
      case 'O': case 'o': case 'Q': case 'q': radix = 8; ++at; break;
      default:
        if (!IsDigit(text[at])) return 0;
    }
  }
  // Anything from 2^32 on is out of range whatever follows; stop growing
  // there so that a long run of digits cannot overflow.
  const std::int64_t kSaturated = std::int64_t{1} << 33;
  std::int64_t v = 0;
  for (; at < text.size(); ++at) {
    int d = DigitValue(text[at], radix);
    if (d < 0) break;
    if (v < kSaturated) v = v * radix + d;
  }
  return InRangeOrMarker(v);
}

// Decimal notation, rounded exactly. The digits are kept as text rather
// than converted to a binary float, so that halves are recognised exactly
// (2.5 is a half; 2.50000000000000000001 is not) and round to even.
std::int32_t ReadDecimalNumber(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Significant digits with leading zeros dropped, and how many of them
  // stand before the decimal point (negative: zeros after the point).
  std::string digits;
  std::int64_t point = 0;
  bool any_digit = false;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    any_digit = true;
    if (digits.empty() && text[at] == '0') continue;
    digits += text[at];
    ++point;
  }
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && IsDigit(text[at]); ++at) {
      any_digit = true;
      if (digits.empty() && text[at] == '0') {
        --point;
        continue;
      }
      digits += text[at];
    }
  }
  if (!any_digit || digits.empty()) return 0;

  std::int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'E' || text[at] == 'e' ||
                           text[at] == 'D' || text[at] == 'd')) {
    ++at;
    bool exponent_negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      exponent_negative = text[at] == '-';
      ++at;
    }
    const std::int64_t cap =
        kExponentCap + static_cast<std::int64_t>(text.size());
    for (; at < text.size() && IsDigit(text[at]); ++at)
      if (exponent < cap) exponent = exponent * 10 + (text[at] - '0');
    if (exponent_negative) exponent = -exponent;
  }
  point += exponent;

  // The first digit is not zero, so the value is at least 10^(point-1):
  // from 11 integer digits on it is beyond 2^31.
  if (point > 10) return kOutOfRange;

  std::int64_t whole = 0;
  for (std::int64_t k = 0; k < point; ++k)
    whole = whole * 10 +
            (k < static_cast<std::int64_t>(digits.size())
                 ? digits[static_cast<std::size_t>(k)] - '0'
                 : 0);

  // Compare the fraction with one half. With point < 0 the fraction starts
  // with zeros and is below a half.
  int versus_half = -1;  // -1 below, 0 exactly, +1 above
  if (point >= 0 && point < static_cast<std::int64_t>(digits.size())) {
    std::size_t first = static_cast<std::size_t>(point);
    char d = digits[first];
    if (d > '5') {
      versus_half = 1;
    } else if (d == '5') {
      versus_half = 0;
      for (std::size_t k = first + 1; k < digits.size(); ++k)
        if (digits[k] != '0') {
          versus_half = 1;
          break;
        }
    }
  }
  if (versus_half > 0 || (versus_half == 0 && whole % 2 == 1)) ++whole;
  return InRangeOrMarker(negative ? -whole : whole);
}

// Plain whole numbers of up to nine digits, with or without a sign: the
// catalogue's usual values, read directly. Everything else, and anything
// after the digits, goes the general way.
bool ReadPlainNumber(std::string_view text, std::int32_t& value) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
  if (text.size() == at || text.size() - at > 9) return false;
  std::int32_t v = 0;
  for (; at < text.size(); ++at) {
    if (!IsDigit(text[at])) return false;
    v = v * 10 + (text[at] - '0');
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

void ReadNumber(std::string_view text, std::int32_t& value) {
  if (ReadPlainNumber(text, value)) return;
  if (!text.empty() && text[0] == '&')
    value = ReadRadixNumber(text, 1);
  else
    value = ReadDecimalNumber(text);
}

}  // namespace korva
