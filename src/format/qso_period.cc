// SPDX-License-Identifier: MIT
#include "format/qso_period.h"

#include <string>
#include <string_view>

namespace korva {
namespace {

// PeriodWords and SplitPeriodWords share this text, so what one writes the other finds. The
// leading blank belongs to it, which keeps it out of the route's text when a line is split.
const char kOpen[] = " (QSOs ";
const std::size_t kDateSize = 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks neither bounds nor digits: IsIsoDate calls it only once the size and all eight digits
// have passed.
int NumberAt(std::string_view text, std::size_t at, std::size_t digits) {
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) value = value * 10 + (text[at + i] - '0');
  return value;
}

// `month` must already be 1 to 12, since it indexes the table. February has 29 days in 2000
// (divisible by 400) but 28 in 1900 (divisible by 100 only).
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The inside of the parentheses, after "QSOs ": "from D", "until D" or
// "from D to D".
bool ReadPeriodInside(std::string_view inside, QsoPeriod& period) {
  QsoPeriod read;
  if (StartsWith(inside, "from ")) {
    inside.remove_prefix(5);
    if (inside.size() < kDateSize) return false;
    read.from.assign(inside.substr(0, kDateSize));
    inside.remove_prefix(kDateSize);
    if (StartsWith(inside, " to ")) {
      inside.remove_prefix(4);
      read.until.assign(inside);
    } else if (!inside.empty()) {
      return false;
    }
  } else if (StartsWith(inside, "until ")) {
    // Taken whole: text behind the date makes it longer than ten characters, and IsSoundPeriod
    // then refuses it.
    read.until.assign(inside.substr(6));
  } else {
    return false;
  }
  // `period` is assigned only after this test, so a refused text leaves the caller's value alone.
  if (!IsSoundPeriod(read)) return false;
  period = read;
  return true;
}

}  // namespace

bool IsIsoDate(std::string_view text) {
  if (text.size() != kDateSize || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!IsDigit(text[i])) return false;
  const int year = NumberAt(text, 0, 4);
  const int month = NumberAt(text, 5, 2);
  const int day = NumberAt(text, 8, 2);
  // The month range is tested before DaysInMonth runs; the short-circuit keeps its table index
  // valid.
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool IsSoundPeriod(const QsoPeriod& period) {
  if (period.Empty()) return false;
  if (!period.from.empty() && !IsIsoDate(period.from)) return false;
  if (!period.until.empty() && !IsIsoDate(period.until)) return false;
  // ISO dates of four-digit years sort as text sorts.
  return period.from.empty() || period.until.empty() || period.from <= period.until;
}

// An empty period would give " (QSOs until )", which SplitPeriodWords does not accept, so check
// with IsSoundPeriod first.
std::string PeriodWords(const QsoPeriod& period) {
  std::string words = kOpen;
  if (!period.from.empty()) {
    words += "from " + period.from;
    if (!period.until.empty()) words += " to " + period.until;
  } else {
    words += "until " + period.until;
  }
  words += ')';
  return words;
}

bool SplitPeriodWords(std::string_view text, std::string_view& route, QsoPeriod& period) {
  if (text.empty() || text.back() != ')') return false;
  // The last opening counts, so a route may itself contain these words earlier on. An opening at 0
  // would leave no route and is refused.
  const std::size_t open = text.rfind(kOpen);
  if (open == std::string_view::npos || open == 0) return false;
  // sizeof counts the closing NUL, hence the - 1. For "JN1RVS (QSOs from 2009-05-23)", 29
  // characters, `open` is 6, `inside_at` 13 and the inside 15 long: "from 2009-05-23".
  const std::size_t inside_at = open + sizeof kOpen - 1;
  const std::string_view inside = text.substr(inside_at, text.size() - 1 - inside_at);
  QsoPeriod read;
  if (!ReadPeriodInside(inside, read)) return false;
  // Exactly the packer's form: one blank in front of the parenthesis.
  const std::string_view front = text.substr(0, open);
  if (front.back() == ' ') return false;
  // `route` is a view into the caller's `text` and is valid only as long as that is.
  route = front;
  period = read;
  return true;
}

}  // namespace korva
