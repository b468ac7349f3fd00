// SPDX-License-Identifier: MIT
#include "format/made_time.h"

namespace korva {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The caller must have checked that the text reaches at + count, as ParseForm does by its length
// test. On failure `value` may hold the digits read so far.
bool Digits(const std::string& text, std::size_t at, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Days from 1970-01-01 to the date, in the Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // January and February count as the end of the previous year, so a leap day is the last day of
  // its year and shifts no later month.
  year -= month <= 2;
  const std::int64_t era = year / 400;
  const std::int64_t year_of_era = year - era * 400;
  // Months run from March as 0; (153 * m + 2) / 5 is the number of days before month m, so April
  // (m = 1) gives 31.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 400 years have 146097 days. For 1970-01-01 the era is 4 and day_of_era 135080, so 584388 +
  // 135080 - 719468 gives 0.
  return era * 146097 + day_of_era - 719468;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// "YYYY-MM-DD" `between` "HH:MM:SS" `end`, `end` 0 for none.
bool ParseForm(const std::string& text, char between, char end, std::int64_t& seconds) {
  const std::size_t length = end ? kMadeTimeLength : kMadeHeaderLength;
  // The length is tested first, so the fixed indexes after it stay inside the text; index 19 is
  // read only when `end` is set.
  if (text.size() != length || text[4] != '-' || text[7] != '-' || text[10] != between ||
      text[13] != ':' || text[16] != ':' || (end && text[19] != end))
    return false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second))
    return false;
  // The month's range is tested before DaysInMonth, which uses it as a table index.
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59)
    return false;
  seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

// Fills from the right, so short values get leading zeros; `width` must not exceed 8.
void AppendDigits(int value, int width, std::string& text) {
  char digits[8];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  text.append(digits, static_cast<std::size_t>(width));
}

// The date, `between`, the time of day, `end` (0 for none).
std::string Form(std::int64_t seconds, char between, char end) {
  // Out-of-range times are clamped, which keeps the year at four digits and the length fixed.
  if (seconds < 0) seconds = 0;
  if (seconds > kLatestMadeTime) seconds = kLatestMadeTime;
  const std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  // The inverse of DaysFromCivil, for days of 1970 on.
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t day_of_era = z - era * 146097;
  // Leap days are taken out before dividing by 365. On the era's last day, 146096, this is (146096
  // - 100 + 4 - 1) / 365 = 399; without the last term it would be 400.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t mp = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 close a year counted from March, so their calendar year is one later.
  const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2));
  std::string text;
  AppendDigits(year, 4, text);
  text += '-';
  AppendDigits(month, 2, text);
  text += '-';
  AppendDigits(day, 2, text);
  text += between;
  AppendDigits(static_cast<int>(rest / 3600), 2, text);
  text += ':';
  AppendDigits(static_cast<int>(rest / 60 % 60), 2, text);
  text += ':';
  AppendDigits(static_cast<int>(rest % 60), 2, text);
  // Appending an `end` of 0 would add a NUL byte.
  if (end) text += end;
  return text;
}

}  // namespace

bool ParseMadeTime(const std::string& text, std::int64_t& seconds) {
  return ParseForm(text, 'T', 'Z', seconds);
}

bool ParseMadeHeaderText(const std::string& text, std::int64_t& seconds) {
  return ParseForm(text, ' ', 0, seconds);
}

std::string MadeTimeText(std::int64_t seconds) {
  return Form(seconds, 'T', 'Z');
}

std::string MadeHeaderText(std::int64_t seconds) {
  return Form(seconds, ' ', 0);
}

}  // namespace korva
