/*
 * Picks the QSL_VIA text out of a brief answer by trying its lines in order and passing over those
 * that are blank or say a route does not hold, until one is left.
 */
#include "tools/korva/adif_route.h"

#include <vector>

#include "tools/korva/library_answer.h"

namespace korva {
namespace tool {
namespace {

std::string TrimBlanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool IsNegativeRoute(const std::string& line) {
  return !line.empty() && line[0] == ' ' &&
         line.find(" is NOT via ") != std::string::npos;
}

}  // namespace

bool QslViaFromAnswer(const std::string& answer_text, std::string& via) {
  std::vector<std::string> lines = AnswerLines(answer_text);
  // Index 0 is the title, so an answer of a title alone gives false and leaves via untouched.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (IsNegativeRoute(lines[i])) continue;
    std::string route = TrimBlanks(lines[i]);
    if (route.empty()) continue;
    via = route;
    return true;
  }
  return false;
}

}  // namespace tool
}  // namespace korva
