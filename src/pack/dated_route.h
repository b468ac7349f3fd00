// SPDX-License-Identifier: MIT
// A route list line may end in the period of QSO dates its route holds
// for, after at least one blank:
//   VP2ETN  JN1RVS  [from 2009-05-23]
//   VP2ETN  K1XYZ   [until 2009-05-22]
//   VP2ETN  W2ABC   [2001-01-01..2009-05-22]
// The route is stored with the period in words (format/qso_period.h), and
// the unpacker writes the brackets back.
#ifndef KORVA_PACK_DATED_ROUTE_H_
#define KORVA_PACK_DATED_ROUTE_H_

#include <string>
#include <string_view>

#include "format/qso_period.h"

namespace korva {
namespace pack {

enum class BracketPeriod {
  kNone,    // the route ends in no period (perhaps in other brackets)
  kPeriod,  // a sound period: `route` and `period` set
  kBad,     // a period of a bad date, or reversed: `problem` says which
};

// Reads the period at the end of a route list line's route `text`
// (trimmed). Brackets after a blank holding "from D", "until D" or
// "D..D", each D one word beginning with a digit, are a period, and must
// then be sound; other brackets ("[see QRZ]", "[from now on]") are part
// of the route.
BracketPeriod ReadBracketPeriod(std::string_view text, std::string_view& route,
                                QsoPeriod& period, std::string& problem);

// The brackets of a sound period, with the blank in front: " [from D]",
// " [until D]", " [D..D]".
std::string BracketWords(const QsoPeriod& period);

// "" when `route` (the text in front of the brackets) can be stored with
// `period`; else the reason: a NOT-via route, a route holding "CB)",
// which the library cuts after it, and a route too long with the words of
// its period.
std::string DatedRouteProblem(std::string_view route, bool not_via, const QsoPeriod& period);

// The text a dated route is stored as: "JN1RVS (QSOs from 2009-05-23)".
std::string StoredDatedRoute(std::string_view route, const QsoPeriod& period);

// The route list text of a stored route: "JN1RVS [from 2009-05-23]" for a
// text StoredDatedRoute made, whose brackets pack to it again; the text
// itself otherwise.
std::string ListedRoute(const std::string& stored, bool not_via);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_DATED_ROUTE_H_
