// SPDX-License-Identifier: MIT
#include "tools/korva/support/harvest_dates.h"

#include <cstdio>

namespace korva {
namespace tool {
namespace {

// Turns date texts of several shapes into the number YYYYMMDD, and such numbers back into ISO
// text. The parsers check length, digits and separators first, then pick the numbers out by
// position and leave it to DateNumber to decide whether the day exists. A text that fails on the
// way gives 0. NumberAt checks nothing itself, so AllDigits must have passed the same span before
// it.
bool AllDigits(const std::string& text, std::size_t start, std::size_t count) {
  if (start + count > text.size()) return false;
  for (std::size_t i = start; i < start + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

int NumberAt(const std::string& text, std::size_t start, std::size_t count) {
  int number = 0;
  for (std::size_t i = start; i < start + count; ++i) number = number * 10 + (text[i] - '0');
  return number;
}

int MonthOfName(const std::string& name) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  if (name.size() != 3) return 0;
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  for (int month = 0; month < 12; ++month)
    if (upper == kMonths[month]) return month + 1;
  return 0;
}

}  // namespace

std::int32_t DateNumber(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it serves as an index into kDays.
  if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1) return 0;
  // 2000 is a leap year and 1900 is not, so 29 February gives 20000229 for the one and 0 for the
  // other.
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > days) return 0;
  return year * 10000 + month * 100 + day;
}

std::int32_t AdifDate(const std::string& field) {
  if (field.size() != 8 || !AllDigits(field, 0, 8)) return 0;
  return DateNumber(NumberAt(field, 0, 4), NumberAt(field, 4, 2), NumberAt(field, 6, 2));
}

std::int32_t DateWord(const std::string& word) {
  if (word.size() == 8) return AdifDate(word);
  // Both separators must be the same: "2024-11/20" is no date. "1-Nov-2024" also has ten
  // characters, but fails the digit test and goes on to the form below.
  if (word.size() == 10 && AllDigits(word, 0, 4) && AllDigits(word, 5, 2) &&
      AllDigits(word, 8, 2) && word[4] == word[7] && (word[4] == '-' || word[4] == '/'))
    return DateNumber(NumberAt(word, 0, 4), NumberAt(word, 5, 2), NumberAt(word, 8, 2));
  // 20-Nov-2024, and 1-Nov-2024 as some listings print it.
  const std::size_t dash = word.find('-');
  // The 9 is the length of "-Nov-2024": a dash at 1 needs 10 characters, one at 2 needs 11. The
  // length is tested before word[dash + 4] is read.
  if ((dash == 1 || dash == 2) && word.size() == dash + 9 && AllDigits(word, 0, dash) &&
      word[dash + 4] == '-' && AllDigits(word, dash + 5, 4)) {
    const int month = MonthOfName(word.substr(dash + 1, 3));
    if (month == 0) return 0;
    return DateNumber(NumberAt(word, dash + 5, 4), month, NumberAt(word, 0, dash));
  }
  return 0;
}

std::string IsoDate(std::int32_t date) {
  // Within this range the year has at most four digits, so every digit has its place in the
  // pattern; 0 gives "0000-00-00".
  if (date >= 0 && date <= 99999999) {
    // Digit by digit: a harvest writes two for each of its routes.
    std::string text = "0000-00-00";
    const int year = date / 10000, month = date / 100 % 100, day = date % 100;
    text[0] = static_cast<char>('0' + year / 1000);
    text[1] = static_cast<char>('0' + year / 100 % 10);
    text[2] = static_cast<char>('0' + year / 10 % 10);
    text[3] = static_cast<char>('0' + year % 10);
    text[5] = static_cast<char>('0' + month / 10);
    text[6] = static_cast<char>('0' + month % 10);
    text[8] = static_cast<char>('0' + day / 10);
    text[9] = static_cast<char>('0' + day % 10);
    return text;
  }
  // The longest text, for the lowest 32-bit number, is "-214748--36--48": 15 characters and the
  // final zero.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(date / 10000),
                static_cast<int>(date / 100 % 100), static_cast<int>(date % 100));
  return text;
}

}  // namespace tool
}  // namespace korva
