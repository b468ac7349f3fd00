// SPDX-License-Identifier: MIT
// Route lines read as data: who the cards go to, how, and for which QSO
// dates. The library's answers stay lines of text; this reads each route
// line of an answer into one record, by fixed rules that never guess: a
// line that fits no rule is kept whole as text.
#ifndef KORVA_LOOKUP_ROUTE_DECODING_H_
#define KORVA_LOOKUP_ROUTE_DECODING_H_

#include <string>
#include <vector>

namespace korva {

// What a route line says.
//  kVia      a manager's callsign stands first on the line
//  kHome     "Home Call": straight to the station itself
//  kNotVia   " CALL is NOT via X.": X is not the route
//  kAddress  a postal address (a box, a street, a callbook address)
//  kPirate   the list's pirate line
//  kText     anything else, kept whole
enum class RouteKind { kVia, kHome, kNotVia, kAddress, kPirate, kText };

// The ways of sending a card the line's words name, as bits.
enum RouteMethod : unsigned {
  kMethodDirect = 1,
  kMethodBureau = 2,
  kMethodOqrs = 4,
  kMethodLotw = 8,
  kMethodEqsl = 16,
};

struct DecodedRoute {
  RouteKind kind = RouteKind::kText;
  // The manager's callsign as written (kVia; kNotVia when the route ruled
  // out is a callsign); empty otherwise.
  std::string manager;
  // RouteMethod bits named by the line's words; for kNotVia the methods
  // the line rules out.
  unsigned methods = 0;
  // "W1XYZ: 95 or later CBA": the callbook year, four digits; else 0.
  int since = 0;
  // The QSO period the route holds for, "YYYY-MM-DD" or "" for no bound;
  // both ends inclusive.
  std::string from, until;
  // What the line says besides the fields above: the rest after the
  // manager, the whole line for kAddress and kText, "" for kHome and
  // kPirate when nothing follows.
  std::string text;
};

// The route lines of one answer (the title line not included), one record
// each, in order. A not-found answer's two lines decode as text: ask the
// lookup's result whether the callsign was found.
std::vector<DecodedRoute> DecodeRouteLines(const std::vector<std::string>& lines);

// DecodeRouteLines for an answer about `callsign` (as looked up: trimmed,
// upper-cased). A line the library shows as "CALL - note" (a route that
// begins with "- " gets the callsign in front) is then read as "note", so
// that the station's own callsign is not taken for its manager.
std::vector<DecodedRoute> DecodeAnswerRoutes(const std::vector<std::string>& lines,
                                             const std::string& callsign);

// True when the route holds for a QSO on `date` ("YYYY-MM-DD"): its period
// contains the date, or it has none.
bool RouteValidOn(const DecodedRoute& route, const std::string& date);

// True when `word` has the shape of a callsign: capitals, digits and '/',
// no empty part between strokes, at least one part with a letter, then a
// digit, then a letter (K1ABC, 4U1UN, VP2E/W1AW, OZ/DD5PX, K1ABC/P).
// Method names (LOTW), numbers, areas (W1, EA8) and lower-case words are
// not callsigns.
bool LooksLikeCallsign(const std::string& word);

}  // namespace korva

#endif  // KORVA_LOOKUP_ROUTE_DECODING_H_
