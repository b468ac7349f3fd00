#include "pack/route_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "pack/list_rules.h"

namespace korva {
namespace pack {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// A view of `text` without blanks and TABs at either end: a list of a
// million lines is cut into views, and only what a route keeps is copied.
std::string_view Trim(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string Lower(std::string_view view) {
  std::string text(view);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A decimal number of digits only, within [low, high].
bool ReadDecimal(const std::string& text, std::int64_t low, std::int64_t high,
                 std::int32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  std::int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return false;
  value = static_cast<std::int32_t>(n);
  return true;
}

class Parser {
 public:
  Parser(const std::string& source, RouteList& list, std::vector<std::string>& errors)
      : source_(source), list_(list), errors_(errors) {}

  void Line(std::string_view raw, int number) {
    line_ = number;
    const std::string_view text = Trim(raw);
    if (text.empty() || text[0] == '#') return;
    std::size_t word_end = 0;
    while (word_end < text.size() && !IsSpace(text[word_end])) ++word_end;
    const std::string_view word = text.substr(0, word_end);
    std::size_t colon = word.find(':');
    if (colon != std::string_view::npos) {
      Setting(Lower(word.substr(0, colon)), std::string(Trim(text.substr(colon + 1))));
      return;
    }
    RouteLine(word, Trim(text.substr(word_end)));
  }

  void Finish() {
    if (issue_line_ == 0) Error(0, "no 'issue:' line: the list must give its issue number");
    if (label_line_ == 0) Error(0, "no 'label:' line: the list must give its issue label");
  }

 private:
  void Error(int line, const std::string& message) {
    errors_.push_back(source_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " +
                      message);
  }

  // Each setting once; true when this is its first time.
  bool First(const char* name, int& seen_on) {
    if (seen_on != 0) {
      Error(line_, std::string("'") + name + ":' given again (first on line " +
                       std::to_string(seen_on) + ")");
      return false;
    }
    seen_on = line_;
    return true;
  }

  void Setting(const std::string& name, const std::string& value) {
    if (name == "issue") {
      if (!First("issue", issue_line_)) return;
      if (!ReadDecimal(value, 0, 2147483647, list_.issue))
        Error(line_, "issue " + ShownText(value) + " is not a whole number from 0 to 2147483647");
    } else if (name == "label") {
      if (!First("label", label_line_)) return;
      std::string problem = LabelProblem(value);
      if (!problem.empty()) Error(line_, problem);
      list_.label = value;
    } else if (name == "charbase") {
      if (!First("charbase", char_base_line_)) return;
      if (!ReadDecimal(value, 1, 57, list_.char_base))
        Error(line_, "charbase " + ShownText(value) + " is not a whole number from 1 to 57");
    } else {
      Error(line_, "unknown setting " + ShownText(name + ":") +
                       " (the settings are issue:, label: and charbase:; "
                       "a callsign cannot hold ':')");
    }
  }

  void RouteLine(std::string_view word, std::string_view rest) {
    Route route;
    route.callsign.assign(word);
    const std::string& callsign = route.callsign;
    route.line = line_;
    if (!rest.empty() && rest[0] == '@') {
      route.not_via = true;
      rest = Trim(rest.substr(1));
      if (rest.empty()) {
        Error(line_, "no route after '@' for callsign " + ShownText(callsign));
        return;
      }
    }
    if (rest.empty()) {
      Error(line_, "callsign " + ShownText(callsign) + " has no route after it");
      return;
    }
    route.text = rest;
    list_.routes.push_back(std::move(route));
  }

  const std::string& source_;
  RouteList& list_;
  std::vector<std::string>& errors_;
  int line_ = 0;
  int issue_line_ = 0, label_line_ = 0, char_base_line_ = 0;
};

}  // namespace

namespace {

// A NOT-via route is kept in a short block, whose characters run from the
// character base up 63 codes: with the usual base 32 that is the blank to
// '_', capitals but no lower case. Such a route is upper-cased ("@ LoTW"
// is shown as "NOT via LOTW") when a lower-case letter of it lies beyond.
void UpperCaseNotVia(RouteList& list) {
  for (Route& route : list.routes) {
    if (!route.not_via) continue;
    // A text that is refused anyway (a letter beyond ASCII) keeps its
    // case, so that the message's suggestion matches what was written.
    bool beyond = false, ascii = true;
    for (unsigned char c : route.text) {
      if (c >= 'a' && c <= 'z' && c > list.char_base + 63) beyond = true;
      if (c > 126) ascii = false;
    }
    if (!ascii) continue;
    if (beyond)
      for (char& c : route.text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// A callsign's byte as UpperCaseCallsign makes it: a to z upper-cased.
char CallsignByte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// What makes two routes the same: the callsign upper-cased, the NOT-via
// mark and the text.
bool SameRoute(const Route& a, const Route& b) {
  if (a.not_via != b.not_via || a.text != b.text || a.callsign.size() != b.callsign.size())
    return false;
  for (std::size_t k = 0; k < a.callsign.size(); ++k)
    if (CallsignByte(a.callsign[k]) != CallsignByte(b.callsign[k])) return false;
  return true;
}

std::uint64_t HashOfRoute(const Route& route) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  auto add = [&hash](unsigned char c) {
    hash ^= c;
    hash *= 1099511628211ull;
  };
  for (char c : route.callsign) add(static_cast<unsigned char>(CallsignByte(c)));
  add(route.not_via ? 1 : 0);
  for (char c : route.text) add(static_cast<unsigned char>(c));
  return hash;
}

// The same route given twice for one callsign would be shown twice: the
// later lines are dropped, each with a warning naming the first. The routes
// seen are kept in an open-addressed table of route numbers by a hash of
// what makes two routes the same, so a list of a million routes is merged
// in one pass without a copy of any of its texts.
void MergeRepeatedRoutes(RouteList& list, const std::string& source) {
  std::size_t size = 16;
  while (size < 2 * list.routes.size()) size <<= 1;
  const std::size_t mask = size - 1;
  std::vector<std::uint32_t> table(size, 0);  // route number + 1; 0 is empty
  // Each repeat with the first route it repeats, in list order.
  std::vector<std::pair<std::size_t, std::size_t>> repeats;
  for (std::size_t i = 0; i < list.routes.size(); ++i) {
    const Route& route = list.routes[i];
    std::size_t at = static_cast<std::size_t>(HashOfRoute(route)) & mask;
    for (;; at = (at + 1) & mask) {
      if (table[at] == 0) {
        table[at] = static_cast<std::uint32_t>(i + 1);
        break;
      }
      const std::size_t first = table[at] - 1;
      if (SameRoute(list.routes[first], route)) {
        repeats.emplace_back(i, first);
        break;
      }
    }
  }
  std::vector<std::uint32_t>().swap(table);
  if (repeats.empty()) return;
  for (const auto& repeat : repeats) {
    const Route& route = list.routes[repeat.first];
    list.warnings.push_back(source + ":" + std::to_string(route.line) + ": route " +
                            ShownText((route.not_via ? "@ " : "") + route.text) + " of " +
                            ShownText(route.callsign) + " repeats line " +
                            std::to_string(list.routes[repeat.second].line) + "; kept once");
  }
  // The routes kept, in list order, moved down in place.
  std::size_t kept = 0, next_repeat = 0;
  for (std::size_t i = 0; i < list.routes.size(); ++i) {
    if (next_repeat < repeats.size() && repeats[next_repeat].first == i) {
      ++next_repeat;
      continue;
    }
    if (kept != i) list.routes[kept] = std::move(list.routes[i]);
    ++kept;
  }
  list.routes.erase(list.routes.begin() + static_cast<std::ptrdiff_t>(kept), list.routes.end());
}

}  // namespace

bool ParseRouteList(const std::string& text, const std::string& source,
                    RouteList& list, std::vector<std::string>& errors) {
  list = RouteList();
  std::size_t errors_before = errors.size();
  Parser parser(source, list, errors);
  // Room for a route per line, so that a long list's routes are not moved
  // (and held twice) as they grow.
  std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (lines == 0) lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
  list.routes.reserve(lines + 1);
  // A byte-order mark that an editor put in front of the first line is
  // not part of it.
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int number = 0;
  // Lines end in LF, CR LF or CR alone.
  const std::string_view all(text);
  while (start < text.size()) {
    // A plain scan: find_first_of would search the two line-end bytes at
    // every byte of the list.
    std::size_t end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    parser.Line(all.substr(start, end - start), ++number);
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
      ++start;
  }
  parser.Finish();
  UpperCaseNotVia(list);
  MergeRepeatedRoutes(list, source);
  return errors.size() == errors_before;
}

std::string FormatRouteList(const RouteList& list) {
  std::string text = "# Korva route list\n";
  text += "issue: " + std::to_string(list.issue) + "\n";
  text += "label: " + list.label + "\n";
  if (list.char_base != kDefaultCharBase)
    text += "charbase: " + std::to_string(list.char_base) + "\n";
  text += "\n";
  for (const Route& route : list.routes)
    text += route.callsign + (route.not_via ? " @ " : " ") + route.text + "\n";
  return text;
}

}  // namespace pack
}  // namespace korva
