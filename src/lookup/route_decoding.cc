// SPDX-License-Identifier: MIT
#include "lookup/route_decoding.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "format/qso_period.h"
#include "format/text_rules.h"

namespace korva {
namespace {

const char kNotVia[] = " is NOT via ";
const char kPirateLine[] = "PIRATE named Brak.  Sorry about that!";
const char kSinceTail[] = " or later CBA";

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsUpper(c) || IsDigit(c); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Upper(c);
  return upper;
}

// A part between strokes with a letter, then a digit, then a letter.
bool IsCallsignPart(std::string_view part) {
  int stage = 0;  // 0 before a letter, 1 letter seen, 2 then a digit, 3 then a letter
  for (char c : part) {
    if (!IsAlnum(c)) return false;
    if (stage == 0 && IsUpper(c)) stage = 1;
    else if (stage == 1 && IsDigit(c)) stage = 2;
    else if (stage == 2 && IsUpper(c)) stage = 3;
  }
  return stage == 3;
}

// ---- words ----------------------------------------------------------

// The line's words for the method and address rules: upper-cased runs of
// letters and digits, "E-QSL" and "E QSL" read as one word EQSL.
std::vector<std::string> WordsOf(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    const char u = Upper(c);
    if (IsAlnum(u)) {
      word += u;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<std::string> joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "E" && i + 1 < words.size() &&
        (words[i + 1] == "QSL" || words[i + 1] == "QSLS")) {
      joined.push_back("EQSL");
      ++i;
    } else {
      joined.push_back(words[i]);
    }
  }
  return joined;
}

struct MethodWord {
  const char* word;
  unsigned method;
};

const MethodWord kMethodWords[] = {
    {"DIRECT", kMethodDirect},  {"DIRECTLY", kMethodDirect}, {"DIREKT", kMethodDirect},
    {"DIRECTO", kMethodDirect}, {"BURO", kMethodBureau},     {"BUREAU", kMethodBureau},
    {"BUREAUX", kMethodBureau}, {"BURRO", kMethodBureau},    {"OQRS", kMethodOqrs},
    {"LOTW", kMethodLotw},      {"EQSL", kMethodEqsl},       {"EQSLS", kMethodEqsl},
};

unsigned MethodOf(const std::string& word) {
  for (const MethodWord& m : kMethodWords)
    if (word == m.word) return m.method;
  return 0;
}

// Words passed over when looking back from a method for a "no" in front
// of it: "no QSL via bureau", "not via the buro".
bool IsFillerWord(const std::string& word) {
  return word == "VIA" || word == "THE" || word == "BY" || word == "THRU" ||
         word == "THROUGH" || word == "QSL" || word == "QSLS" || word == "CARDS" ||
         word == "TO" || word == "ANY";
}

bool IsNegation(const std::string& word) {
  return word == "NO" || word == "NOT" || word == "NEVER" || word == "NON";
}

bool IsNegated(const std::vector<std::string>& words, std::size_t at) {
  while (at > 0) {
    --at;
    if (IsNegation(words[at])) return true;
    if (!IsFillerWord(words[at])) return false;
  }
  return false;
}

unsigned MethodsNamed(std::string_view line) {
  const std::vector<std::string> words = WordsOf(line);
  unsigned methods = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const unsigned method = MethodOf(words[i]);
    if (method != 0 && !IsNegated(words, i)) methods |= method;
  }
  return methods;
}

bool NamesPostalAddress(std::string_view line) {
  static const char* const kPostal[] = {
      "BOX",    "POB",    "POBOX",   "POSTBOX",  "POSTFACH", "APARTADO", "CASILLA",
      "CAIXA",  "STREET", "ROAD",    "AVENUE",   "STRASSE",  "CBA",      "CALLBOOK"};
  for (const std::string& word : WordsOf(line))
    for (const char* postal : kPostal)
      if (word == postal) return true;
  return false;
}

// ---- the manager first on the line ----------------------------------

std::string_view FirstWord(std::string_view text, std::string_view& rest) {
  text = BlanksTrimmed(text);
  const std::size_t end = text.find(' ');
  rest = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return text.substr(0, end);
}

// The word without the punctuation that may follow a callsign in a
// sentence: "W1XYZ," "W1XYZ." "W1XYZ:" "W1XYZ;".
std::string_view WithoutTrailingStop(std::string_view word) {
  while (!word.empty() && (word.back() == ',' || word.back() == '.' ||
                           word.back() == ':' || word.back() == ';'))
    word.remove_suffix(1);
  return word;
}

bool IsLeadWord(std::string_view word, bool after_qsl) {
  const std::string upper = UpperText(WithoutTrailingStop(word));
  return upper == "VIA" || upper == "MGR" || upper == "MANAGER" ||
         (after_qsl && upper == "TO");
}

// What stands between a manager and the rest of the line: blanks, and a
// comma, hyphen, colon or semicolon.
std::string_view WithoutLeadingSeparators(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == ',' || text.front() == '-' ||
                           text.front() == ':' || text.front() == ';'))
    text.remove_prefix(1);
  return BlanksTrimmed(text);
}

// A callsign first on the line, perhaps after "QSL", "via", "QSL via",
// "QSL to", "MGR" or "Manager": true, with the callsign and the rest.
bool TakeLeadingManager(std::string_view line, std::string& manager, std::string& rest) {
  std::string_view after;
  std::string_view word = FirstWord(line, after);
  bool after_qsl = false;
  if (UpperText(WithoutTrailingStop(word)) == "QSL") {
    after_qsl = true;
    word = FirstWord(after, after);
  }
  if (IsLeadWord(word, after_qsl)) word = FirstWord(after, after);
  const std::string call(WithoutTrailingStop(word));
  if (!LooksLikeCallsign(call)) return false;
  manager = call;
  rest.assign(WithoutLeadingSeparators(after));
  return true;
}

// ---- the line forms -------------------------------------------------

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// " CALL is NOT via ROUTE.": true with ROUTE.
bool TakeNotVia(std::string_view line, std::string_view& route) {
  if (line.size() < 2 || line[0] != ' ' || line[1] == ' ' || line.back() != '.') return false;
  const std::size_t at = line.find(kNotVia);
  if (at == std::string_view::npos) return false;
  if (line.substr(1, at - 1).find(' ') != std::string_view::npos) return false;
  const std::size_t from = at + sizeof kNotVia - 1;
  route = line.substr(from, line.size() - 1 - from);
  return true;
}

// "PREFIX: YY or later CBA": true with PREFIX and the year, two digits
// read as 1930 to 2029.
bool TakeSince(std::string_view line, std::string_view& prefix, int& year) {
  const std::size_t tail = sizeof kSinceTail - 1;
  if (line.size() < tail + 4 || line.substr(line.size() - tail) != kSinceTail) return false;
  const std::string_view front = line.substr(0, line.size() - tail);  // "PREFIX: YY"
  const std::size_t n = front.size();
  if (front.substr(n - 4, 2) != ": " || !IsDigit(front[n - 2]) || !IsDigit(front[n - 1]))
    return false;
  const int yy = (front[n - 2] - '0') * 10 + (front[n - 1] - '0');
  year = yy >= 30 ? 1900 + yy : 2000 + yy;
  prefix = BlanksTrimmed(front.substr(0, n - 4));
  return true;
}

// "Home Call", "HOME CALL" or "Homecall" first on the line; the composer
// writes "Home Call" for a route "H". True with the rest.
bool TakeHome(std::string_view line, std::string& rest) {
  if (line == "H") {
    rest.clear();
    return true;
  }
  const std::string upper = UpperText(line);
  for (std::string_view start : {std::string_view("HOME CALL"), std::string_view("HOMECALL")}) {
    if (!StartsWith(upper, start)) continue;
    const std::string_view after = line.substr(start.size());
    if (!after.empty() && IsAlnum(Upper(after.front()))) continue;
    rest.assign(WithoutLeadingSeparators(after));
    return true;
  }
  return false;
}

void DecodeBody(std::string_view body, DecodedRoute& route) {
  route.methods = MethodsNamed(body);
  std::string rest;
  std::string_view prefix;
  int year = 0;
  if (body == kPirateLine || body == "PIRATE") {
    route.kind = RouteKind::kPirate;
  } else if (TakeHome(body, rest)) {
    route.kind = RouteKind::kHome;
    route.text = rest;
  } else if (TakeSince(body, prefix, year)) {
    route.since = year;
    if (TakeLeadingManager(prefix, route.manager, rest) && rest.empty()) {
      route.kind = RouteKind::kVia;
    } else {
      route.manager.clear();
      route.kind = RouteKind::kAddress;
      route.text.assign(body);
    }
  } else if (TakeLeadingManager(body, route.manager, rest)) {
    route.kind = RouteKind::kVia;
    route.text = rest;
  } else if (NamesPostalAddress(body)) {
    route.kind = RouteKind::kAddress;
    route.text.assign(body);
  } else {
    route.kind = RouteKind::kText;
    route.text.assign(body);
  }
}

// The route of a line the composer wrote for a text beginning "- ": the
// callsign (or the callsign and ":") in front is the station's own.
std::string_view WithoutOwnCallsign(std::string_view body, const std::string& callsign) {
  if (callsign.empty()) return body;
  for (const std::string& key : {callsign + " - ", callsign + ": - "})
    if (StartsWith(body, key)) return BlanksTrimmed(body.substr(key.size()));
  return body;
}

DecodedRoute DecodeLine(std::string_view line, const std::string& callsign) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  DecodedRoute route;
  std::string_view body;
  const bool not_via = TakeNotVia(line, body);
  if (!not_via) body = BlanksTrimmed(line);
  body = BlanksTrimmed(body);
  std::string_view undated;
  QsoPeriod period;
  if (SplitPeriodWords(body, undated, period)) {
    body = BlanksTrimmed(undated);
    route.from = period.from;
    route.until = period.until;
  }
  body = WithoutOwnCallsign(body, callsign);
  if (not_via) {
    route.kind = RouteKind::kNotVia;
    route.methods = MethodsNamed(body);
    std::string rest;
    if (TakeLeadingManager(body, route.manager, rest)) route.text = rest;
    else route.text.assign(body);
    return route;
  }
  DecodeBody(body, route);
  return route;
}

}  // namespace

bool LooksLikeCallsign(const std::string& word) {
  if (word.empty() || word.size() > 20) return false;
  bool any_call = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t stroke = word.find('/', start);
    const std::string_view part =
        std::string_view(word).substr(start, stroke == std::string::npos ? std::string::npos
                                                                         : stroke - start);
    if (part.empty()) return false;
    for (char c : part)
      if (!IsAlnum(c)) return false;
    any_call = any_call || IsCallsignPart(part);
    if (stroke == std::string::npos) break;
    start = stroke + 1;
  }
  return any_call;
}

std::vector<DecodedRoute> DecodeAnswerRoutes(const std::vector<std::string>& lines,
                                             const std::string& callsign) {
  std::vector<DecodedRoute> routes;
  routes.reserve(lines.size());
  for (const std::string& line : lines) routes.push_back(DecodeLine(line, callsign));
  return routes;
}

std::vector<DecodedRoute> DecodeRouteLines(const std::vector<std::string>& lines) {
  return DecodeAnswerRoutes(lines, std::string());
}

bool RouteValidOn(const DecodedRoute& route, const std::string& date) {
  if (!route.from.empty() && date < route.from) return false;
  if (!route.until.empty() && date > route.until) return false;
  return true;
}

}  // namespace korva
