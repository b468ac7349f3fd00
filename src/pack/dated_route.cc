// SPDX-License-Identifier: MIT
#include "pack/dated_route.h"

#include <string>
#include <string_view>

#include "format/overlay_layout.h"
#include "format/qso_period.h"
#include "pack/list_rules.h"

namespace korva {
namespace pack {
namespace {

// A text block's characters.
const std::size_t kTextCharacters = kBlockCharacters - 1;

// A tab counts as a blank here, so it too may stand between a route and its bracket.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One word beginning with a digit: what a date is meant to be.
bool IsDateWord(std::string_view word) {
  // The digit test decides who owns the bracket: "[from now on]" stays route text, while a word
  // such as "2009-5-3" is taken as a date and then has to pass the date check.
  if (word.empty() || word[0] < '0' || word[0] > '9') return false;
  for (char c : word)
    if (IsBlank(c)) return false;
  return true;
}

std::string DateProblem(std::string_view date) {
  return "QSO date " + ShownText(std::string(date)) +
         " is not a day written YYYY-MM-DD (as 2009-05-23)";
}

}  // namespace

// `problem` must come in empty, because the verdict below is drawn from whether it holds text.
BracketPeriod ReadBracketPeriod(std::string_view text, std::string_view& route,
                                QsoPeriod& period, std::string& problem) {
  if (text.empty() || text.back() != ']') return BracketPeriod::kNone;
  const std::size_t open = text.rfind('[');
  if (open == std::string_view::npos || (open > 0 && !IsBlank(text[open - 1])))
    return BracketPeriod::kNone;
  // The last character is ']', so `open` is at most size - 2 and the length cannot wrap. "JN1RVS
  // [from 2009-05-23]" has 24 characters with `open` at 7, which leaves 15 inside.
  const std::string_view inside = text.substr(open + 1, text.size() - open - 2);
  QsoPeriod read;
  const std::size_t dots = inside.find("..");
  // One blank exactly follows the keyword; a second would begin the date word, fail the digit test
  // and leave the bracket in the route.
  if (inside.substr(0, 5) == "from " && IsDateWord(inside.substr(5))) {
    read.from.assign(inside.substr(5));
  } else if (inside.substr(0, 6) == "until " && IsDateWord(inside.substr(6))) {
    read.until.assign(inside.substr(6));
  } else if (dots != std::string_view::npos && IsDateWord(inside.substr(0, dots)) &&
             IsDateWord(inside.substr(dots + 2))) {
    read.from.assign(inside.substr(0, dots));
    read.until.assign(inside.substr(dots + 2));
  } else {
    return BracketPeriod::kNone;
  }
  std::string_view front = text.substr(0, open);
  while (!front.empty() && IsBlank(front.back())) front.remove_suffix(1);
  // The dates are checked one by one before their order, so the reversed-period message is given
  // only for two well-formed dates.
  if (!read.from.empty() && !IsIsoDate(read.from)) {
    problem = DateProblem(read.from);
  } else if (!read.until.empty() && !IsIsoDate(read.until)) {
    problem = DateProblem(read.until);
  } else if (!IsSoundPeriod(read)) {
    problem = "the QSO period ends (" + read.until + ") before it begins (" + read.from + ")";
  } else if (front.empty()) {
    problem = "no route in front of the QSO period";
  }
  if (!problem.empty()) return BracketPeriod::kBad;
  // The outputs are set only on success. `route` is a view into `text` and lasts no longer than
  // its characters.
  route = front;
  period = read;
  return BracketPeriod::kPeriod;
}

// The leading blank is needed: ReadBracketPeriod takes no bracket that directly follows a route
// character.
std::string BracketWords(const QsoPeriod& period) {
  if (period.from.empty()) return " [until " + period.until + "]";
  if (period.until.empty()) return " [from " + period.from + "]";
  return " [" + period.from + ".." + period.until + "]";
}

std::string DatedRouteProblem(std::string_view route, bool not_via, const QsoPeriod& period) {
  if (not_via)
    return "a NOT-via route cannot carry QSO dates: it is stored in a short block of 12 "
           "characters";
  if (route.find("CB)") != std::string_view::npos)
    return "route " + ShownText(std::string(route)) +
           " holds 'CB)', after which every answer is cut, so it cannot carry QSO dates";
  // The limit applies to route and words together. " (QSOs from 2009-05-23)" takes 23 of the 63
  // characters, leaving 40 for the route; one of 45 is told to shorten by 5.
  const std::string words = PeriodWords(period);
  const std::size_t stored = route.size() + words.size();
  if (stored > kTextCharacters)
    return "route " + ShownText(std::string(route)) + " is stored with the words of its QSO " +
           "period " + ShownText(words) + " in " + std::to_string(stored) +
           " characters; a text block holds at most " + std::to_string(kTextCharacters) +
           ", so shorten the route by " + std::to_string(stored - kTextCharacters);
  return "";
}

std::string StoredDatedRoute(std::string_view route, const QsoPeriod& period) {
  return std::string(route) + PeriodWords(period);
}

std::string ListedRoute(const std::string& stored, bool not_via) {
  std::string_view route;
  QsoPeriod period;
  // `not_via` is ruled out first, hence the plain false passed on.
  if (not_via || !SplitPeriodWords(stored, route, period) ||
      !DatedRouteProblem(route, false, period).empty())
    return stored;
  // Packed again, the brackets must give these very bytes: a route that
  // would itself read as ending in a period, or that keeps no bracket
  // form, stays as it is.
  const std::string listed = std::string(route) + BracketWords(period);
  std::string_view again;
  QsoPeriod again_period;
  std::string problem;
  // Reading drops blanks before the bracket, so a route ending in a blank would come back shorter
  // and is listed as stored.
  if (ReadBracketPeriod(listed, again, again_period, problem) != BracketPeriod::kPeriod ||
      again != route)
    return stored;
  return listed;
}

}  // namespace pack
}  // namespace korva
