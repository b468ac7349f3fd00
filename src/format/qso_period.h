// SPDX-License-Identifier: MIT
// A route's period of QSO dates, as the overlay carries it: at the end of
// the route's text, in words a logging program shows as they stand,
//   "JN1RVS (QSOs from 2009-05-23)"
//   "K1XYZ (QSOs until 2009-05-22)"
//   "W2ABC (QSOs from 2001-01-01 to 2009-05-22)"
// Dates are ISO YYYY-MM-DD, both ends inclusive.
#ifndef KORVA_FORMAT_QSO_PERIOD_H_
#define KORVA_FORMAT_QSO_PERIOD_H_

#include <string>
#include <string_view>

namespace korva {

struct QsoPeriod {
  std::string from;   // "YYYY-MM-DD", or "" for no first day
  std::string until;  // "YYYY-MM-DD", or "" for no last day
  bool Empty() const { return from.empty() && until.empty(); }
};

// True for a real day written YYYY-MM-DD (years 0001 to 9999, leap years
// counted).
bool IsIsoDate(std::string_view text);

// True when the period is one the overlay can carry: at least one end,
// each end a real day, the first not after the last.
bool IsSoundPeriod(const QsoPeriod& period);

// The words the period adds to a route's text, with the blank in front:
// " (QSOs from 2009-05-23)". Only for a sound period.
std::string PeriodWords(const QsoPeriod& period);

// When `text` ends in the words of a sound period, exactly as PeriodWords
// writes them, behind a route that does not end in a blank: true, with
// `route` the text in front of them and `period` set. False otherwise,
// and nothing set.
bool SplitPeriodWords(std::string_view text, std::string_view& route, QsoPeriod& period);

}  // namespace korva

#endif  // KORVA_FORMAT_QSO_PERIOD_H_
