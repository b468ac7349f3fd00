// SPDX-License-Identifier: MIT
#include "tools/korva/support/adif_route.h"

#include <string_view>

#include "format/text_rules.h"
#include "tools/korva/support/library_answer.h"

namespace korva {
namespace tool {
namespace {

// Picks the route text out of a brief answer and, separately, tells whether a route names a
// manager by callsign. QslViaFromAnswer takes the first usable line; ManagerCallsignOfRoute
// accepts a route only if one callsign-shaped word is left.
bool IsNegativeRoute(std::string_view line) {
  return !line.empty() && line[0] == ' ' &&
         line.find(" is NOT via ") != std::string_view::npos;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool LooksLikeCallsign(const std::string& word) {
  if (word.size() < 3 || word.size() > 20) return false;
  if (word.front() == '/' || word.back() == '/') return false;
  bool letter = false, digit = false;
  for (char c : word) {
    if (IsLetter(c)) letter = true;
    else if (IsDigit(c)) digit = true;
    else if (c != '/') return false;
  }
  return letter && digit;
}

}  // namespace

bool ManagerCallsignOfRoute(const std::string& route, std::string& callsign) {
  std::string word = TrimBlanks(route);
  // "via w3hnk" leaves "w3hnk", upper-cased below; "VIA BUREAU" leaves "BUREAU", which fails for
  // want of a digit.
  if (word.size() > 4 && Upper(word[0]) == 'V' && Upper(word[1]) == 'I' &&
      Upper(word[2]) == 'A' && word[3] == ' ')
    word = TrimBlanks(word.substr(4));
  if (!LooksLikeCallsign(word)) return false;
  for (char& c : word) c = Upper(c);
  // Written only on success; a rejected route leaves callsign as it was.
  callsign = word;
  return true;
}

bool QslViaFromAnswer(const std::string& answer_text, std::string& via) {
  AnswerLineWalk lines(answer_text);
  std::string_view line;
  lines.Next(line);  // the title
  while (lines.Next(line)) {
    // Tested on the untrimmed line, because a warning is known by its leading blank; trimming
    // first would let it through as a route.
    if (IsNegativeRoute(line)) continue;
    const std::string_view route = BlanksTrimmed(line);
    if (route.empty()) continue;
    via.assign(route.data(), route.size());
    return true;
  }
  return false;
}

}  // namespace tool
}  // namespace korva
