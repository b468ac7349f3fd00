// SPDX-License-Identifier: MIT
#include "pack/route_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "format/qso_period.h"
#include "pack/dated_route.h"
#include "format/made_time.h"
#include "pack/list_rules.h"
#include "pack/memory_prefetch.h"
#include "pack/route_table.h"
#include "pack/text_hash.h"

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
  Parser(const std::string& source, RouteTable& list, std::vector<std::string>& errors)
      : source_(source), list_(list), errors_(errors), base_(list.Bytes().data()) {}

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
    } else if (name == "made") {
      if (!First("made", made_line_)) return;
      std::int64_t seconds = 0;
      if (!ParseMadeTime(value, seconds))
        Error(line_, "made " + ShownText(value) +
                         " is not a time in UTC as YYYY-MM-DDTHH:MM:SSZ (2026-12-25T23:30:05Z)");
      list_.made = value;
    } else if (name == "charbase") {
      if (!First("charbase", char_base_line_)) return;
      if (!ReadDecimal(value, 1, 57, list_.char_base))
        Error(line_, "charbase " + ShownText(value) + " is not a whole number from 1 to 57");
    } else {
      Error(line_, "unknown setting " + ShownText(name + ":") +
                       " (the settings are issue:, label:, made: and charbase:; "
                       "a callsign cannot hold ':')");
    }
  }

  // A route where it lies in the list's text: no copy of either part.
  void RouteLine(std::string_view word, std::string_view rest) {
    bool not_via = false;
    if (!rest.empty() && rest[0] == '@') {
      not_via = true;
      rest = Trim(rest.substr(1));
      if (rest.empty()) {
        Error(line_, "no route after '@' for callsign " + ShownText(std::string(word)));
        return;
      }
    }
    if (rest.empty()) {
      Error(line_, "callsign " + ShownText(std::string(word)) + " has no route after it");
      return;
    }
    std::string_view route;
    QsoPeriod period;
    std::string problem;
    switch (ReadBracketPeriod(rest, route, period, problem)) {
      case BracketPeriod::kBad:
        Error(line_, problem);
        return;
      case BracketPeriod::kPeriod:
        problem = DatedRouteProblem(route, not_via, period);
        if (!problem.empty()) {
          Error(line_, problem);
          return;
        }
        list_.AddOwnText(static_cast<std::size_t>(word.data() - base_), word.size(),
                         StoredDatedRoute(route, period), not_via, line_);
        return;
      case BracketPeriod::kNone:
        break;
    }
    list_.Add(static_cast<std::size_t>(word.data() - base_), word.size(),
              static_cast<std::size_t>(rest.data() - base_), rest.size(), not_via, line_);
  }

  const std::string& source_;
  RouteTable& list_;
  std::vector<std::string>& errors_;
  const char* base_;  // the list's text, which the routes point into
  int line_ = 0;
  int issue_line_ = 0, label_line_ = 0, made_line_ = 0, char_base_line_ = 0;
};

}  // namespace

namespace {

// A NOT-via route is kept in a short block, whose characters run from the
// character base up 63 codes: with the usual base 32 that is the blank to
// '_', capitals but no lower case. Such a route is upper-cased ("@ LoTW"
// is shown as "NOT via LOTW") when a lower-case letter of it lies beyond.
void UpperCaseNotVia(RouteTable& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list.NotVia(i)) continue;
    const std::string_view text = list.Text(i);
    // A text that is refused anyway (a letter beyond ASCII) keeps its
    // case, so that the message's suggestion matches what was written.
    bool beyond = false, ascii = true;
    for (unsigned char c : text) {
      if (c >= 'a' && c <= 'z' && c > list.char_base + 63) beyond = true;
      if (c > 126) ascii = false;
    }
    if (!ascii || !beyond) continue;
    char* bytes = list.TextBytes(i);
    for (std::size_t k = 0; k < text.size(); ++k)
      if (bytes[k] >= 'a' && bytes[k] <= 'z') bytes[k] = static_cast<char>(bytes[k] - 'a' + 'A');
  }
}

// A callsign's byte as UpperCaseCallsign makes it: a to z upper-cased.
char CallsignByte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// What makes two routes the same: the callsign upper-cased, the NOT-via
// mark and the text.
bool SameRoute(const RouteTable& list, std::size_t a, std::size_t b) {
  const std::string_view call_a = list.Callsign(a), call_b = list.Callsign(b);
  if (list.NotVia(a) != list.NotVia(b) || list.Text(a) != list.Text(b) ||
      call_a.size() != call_b.size())
    return false;
  for (std::size_t k = 0; k < call_a.size(); ++k)
    if (CallsignByte(call_a[k]) != CallsignByte(call_b[k])) return false;
  return true;
}

std::uint64_t HashOfRoute(const RouteTable& list, std::size_t route) {
  // The callsign as it will be upper-cased, then the mark and the text.
  const std::string_view call = list.Callsign(route);
  char upper[16];
  std::uint64_t hash = list.NotVia(route) ? 0x13198A2E03707344ull : 0x243F6A8885A308D3ull;
  if (call.size() <= sizeof upper) {
    for (std::size_t k = 0; k < call.size(); ++k) upper[k] = CallsignByte(call[k]);
    hash = HashBytes(std::string_view(upper, call.size()), hash);
  } else {
    for (char c : call) {
      upper[0] = CallsignByte(c);
      hash = HashBytes(std::string_view(upper, 1), hash);
    }
  }
  return HashBytes(list.Text(route), hash);
}

// The same route given twice for one callsign would be shown twice: the
// later lines are dropped, each with a warning naming the first. The routes
// seen are kept in an open-addressed table of route numbers by a hash of
// what makes two routes the same, so a list of a million routes is merged
// in one pass without a copy of any of its texts.
void MergeRepeatedRoutes(RouteTable& list, const std::string& source) {
  std::size_t size = 16;
  while (size < 2 * list.size()) size <<= 1;
  const std::size_t mask = size - 1;
  std::vector<std::uint32_t> table(size, 0);  // route number + 1; 0 is empty
  // Each repeat with the first route it repeats, in list order.
  std::vector<std::pair<std::size_t, std::size_t>> repeats;
  // Each route's hash is made kPrefetchAhead routes before its turn, and
  // its slot fetched then.
  std::uint64_t ahead[kPrefetchAhead] = {};
  const auto hash_ahead = [&](std::size_t route) {
    if (route >= list.size()) return;
    const std::uint64_t hash = HashOfRoute(list, route);
    ahead[route % kPrefetchAhead] = hash;
    PrefetchForWrite(&table[static_cast<std::size_t>(hash) & mask]);
  };
  for (std::size_t i = 0; i < kPrefetchAhead; ++i) hash_ahead(i);
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::size_t at = static_cast<std::size_t>(ahead[i % kPrefetchAhead]) & mask;
    hash_ahead(i + kPrefetchAhead);
    for (;; at = (at + 1) & mask) {
      if (table[at] == 0) {
        table[at] = static_cast<std::uint32_t>(i + 1);
        break;
      }
      const std::size_t first = table[at] - 1;
      if (SameRoute(list, first, i)) {
        repeats.emplace_back(i, first);
        break;
      }
    }
  }
  std::vector<std::uint32_t>().swap(table);
  if (repeats.empty()) return;
  std::vector<bool> keep(list.size(), true);
  for (const auto& repeat : repeats) {
    const std::size_t route = repeat.first;
    keep[route] = false;
    list.warnings.push_back(source + ":" + std::to_string(list.Line(route)) + ": route " +
                            ShownText((list.NotVia(route) ? "@ " : "") +
                                      std::string(list.Text(route))) +
                            " of " + ShownText(std::string(list.Callsign(route))) +
                            " repeats line " + std::to_string(list.Line(repeat.second)) +
                            "; kept once");
  }
  list.KeepOnly(keep);
}

}  // namespace

bool ParseRouteTable(std::string&& text, const std::string& source, RouteTable& list,
                     std::vector<std::string>& errors) {
  list = RouteTable();
  std::size_t errors_before = errors.size();
  if (static_cast<std::uint64_t>(text.size()) > RouteTable::kMaxBytes) {
    errors.push_back(source + ": the list has " + std::to_string(text.size()) +
                     " bytes; at most " + std::to_string(RouteTable::kMaxBytes) +
                     " can be packed");
    return false;
  }
  list.SetBytes(std::move(text));
  const std::string& bytes = list.Bytes();
  Parser parser(source, list, errors);
  // Room for a route per line, so that a long list's routes are not moved
  // (and held twice) as they grow.
  std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  if (lines == 0) lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\r'));
  list.Reserve(lines + 1);
  // A byte-order mark that an editor put in front of the first line is
  // not part of it.
  std::size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int number = 0;
  // Lines end in LF, CR LF or CR alone.
  const std::string_view all(bytes);
  const char* const base = all.data();
  // The first LF at or after `start`, or the end; none searched for yet.
  std::size_t next_lf = 0;
  bool searched = false;
  while (start < all.size()) {
    // The next LF, then a CR before it: two quick scans, where
    // find_first_of would search the two line-end bytes at every byte. The
    // LF found is kept, so a list of CR line ends is not searched to its
    // end for each line.
    if (!searched || next_lf < start) {
      searched = true;
      const void* lf = std::memchr(base + start, '\n', all.size() - start);
      next_lf = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : all.size();
    }
    std::size_t end = next_lf;
    const void* cr = std::memchr(base + start, '\r', end - start);
    if (cr) end = static_cast<std::size_t>(static_cast<const char*>(cr) - base);
    parser.Line(all.substr(start, end - start), ++number);
    start = end + 1;
    if (end < all.size() && all[end] == '\r' && start < all.size() && all[start] == '\n')
      ++start;
  }
  parser.Finish();
  list.PlaceOwnTexts();
  UpperCaseNotVia(list);
  MergeRepeatedRoutes(list, source);
  return errors.size() == errors_before;
}

std::string FormatRouteList(const RouteTable& list) {
  std::string text = "# Korva route list\n";
  text += "issue: " + std::to_string(list.issue) + "\n";
  text += "label: " + list.label + "\n";
  if (!list.made.empty()) text += "made: " + list.made + "\n";
  if (list.char_base != kDefaultCharBase)
    text += "charbase: " + std::to_string(list.char_base) + "\n";
  text += "\n";
  for (std::size_t i = 0; i < list.size(); ++i) {
    text += list.Callsign(i);
    text += list.NotVia(i) ? " @ " : " ";
    text += list.Text(i);
    text += '\n';
  }
  return text;
}

}  // namespace pack
}  // namespace korva
