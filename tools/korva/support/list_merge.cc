// SPDX-License-Identifier: MIT
#include "tools/korva/support/list_merge.h"

#include <cstdlib>
#include <unordered_map>

#include "pack/list_rules.h"
#include "tools/korva/support/manager_phrases.h"

namespace korva {
namespace tool {
namespace {

// Merges harvested routes into an existing route list and returns the result as edits, not as
// text. ReadBaseList splits the list into lines and picks out its issue and label; MergeIntoBase
// classifies those lines and decides, station by station, what happens to them. The decisions are
// stored by base line index and turned into edits only afterwards, so the indexes stay valid
// throughout. Where base and harvest conflict, the harvest's routes go in as comments, which a
// later merge recognises and renews.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
  std::size_t start = 0, end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

enum class LineKind { kOther, kSetting, kRoute };

struct ReadLine {
  LineKind kind = LineKind::kOther;
  std::string name;   // a setting's name, lower-cased; a route's callsign, upper-cased
  std::string value;  // a setting's value, a route's text
};

// A colon inside the first word makes a setting: in "issue: 12" the colon is at 5 and the word
// ends at 6. A colon further on belongs to a route's text. Blank lines and # comments stay kOther,
// with name and value empty.
ReadLine Classify(const std::string& line) {
  ReadLine read;
  const std::string text = Trimmed(line);
  if (text.empty() || text[0] == '#') return read;
  std::size_t word_end = 0;
  while (word_end < text.size() && !IsBlank(text[word_end])) ++word_end;
  const std::size_t colon = text.find(':');
  if (colon != std::string::npos && colon < word_end) {
    read.kind = LineKind::kSetting;
    read.name = Lower(Trimmed(text.substr(0, colon)));
    read.value = Trimmed(text.substr(colon + 1));
    return read;
  }
  read.kind = LineKind::kRoute;
  read.name = pack::UpperCaseCallsign(text.substr(0, word_end));
  read.value = Trimmed(text.substr(word_end));
  return read;
}

// CR, LF and CR LF each end a line, and a UTF-8 byte order mark at the front is skipped. Empty
// lines are kept, so index i is line i + 1 of the text; a line end after the last line adds no
// empty one.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    lines.push_back(text.substr(at, end - at));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    at = end + 1;
  }
  return lines;
}

// "# 14 QSOs, 3 logs, ..." or "# 2 spots, ...": the evidence comment a
// harvest writes above each route line.
bool IsEvidenceComment(const std::string& line) {
  const std::string text = Trimmed(line);
  if (text.compare(0, 2, "# ") != 0) return false;
  std::size_t at = 2;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  // At least one digit is needed; comparing a prefix lets " QSO" match the singular and the
  // plural.
  return at > 2 && (text.compare(at, 4, " QSO") == 0 || text.compare(at, 5, " spot") == 0);
}

bool IsAlsoViaComment(const std::string& line) {
  return Trimmed(line).compare(0, 11, "# also via ") == 0;
}

// The station of a "# harvest: CALL ..." comment an earlier merge left, or "".
std::string StationOfHarvestComment(const std::string& line) {
  const std::string text = Trimmed(line);
  if (text.compare(0, 11, "# harvest: ") != 0) return "";
  std::size_t end = 11;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  return text.substr(11, end - 11);
}

// Searches both of the station's route lists, so a manager found in either counts. The names must
// match exactly.
bool SawManager(const HarvestedStation& station, const std::string& manager) {
  for (const HarvestedRoute& route : station.routes)
    if (route.manager == manager) return true;
  for (const HarvestedRoute& route : station.others)
    if (route.manager == manager) return true;
  return false;
}

}  // namespace

// A trailing bracketed part after a blank is cut, so "via AB1C [old]" is read as "via AB1C". The
// result is "" for an empty text, one that starts with @, or one for which ManagerInQslVia does
// not answer kManager; callers must take that as unknown.
std::string ManagerOfRouteText(const std::string& text) {
  std::string route = Trimmed(text);
  if (!route.empty() && route.back() == ']') {
    const std::size_t open = route.rfind('[');
    if (open != std::string::npos && open > 0 && IsBlank(route[open - 1]))
      route = Trimmed(route.substr(0, open));
  }
  if (route.empty() || route[0] == '@') return "";
  std::string manager;
  return ManagerInQslVia(route, manager) == ManagerFound::kManager ? manager : "";
}

BaseList ReadBaseList(const std::string& text) {
  BaseList base;
  base.lines = SplitLines(text);
  for (const std::string& line : base.lines) {
    const ReadLine read = Classify(line);
    if (read.kind != LineKind::kSetting) continue;
    if (read.name == "issue") {
      char* end = nullptr;
      const long long issue = std::strtoll(read.value.c_str(), &end, 10);
      // The whole value must be a number that fits std::int32_t: "12x" stops at the x, and
      // 2147483648 is one too large. Either leaves base.issue as it was.
      if (!read.value.empty() && *end == '\0' && issue >= 0 && issue <= 2147483647)
        base.issue = static_cast<std::int32_t>(issue);
    } else if (read.name == "label") {
      base.label = read.value;
      base.has_label = true;
    }
  }
  return base;
}

// Each station needs at least one entry in `routes`, whose front is taken as the newest. The
// counts in `summary` are added to, not reset, so they must start at zero for the heading over the
// new callsigns to be right.
std::vector<LineEdit> MergeIntoBase(const BaseList& base,
                                    const std::vector<HarvestedStation>& harvest,
                                    std::int32_t issue, bool set_label, const std::string& label,
                                    MergeSummary& summary) {
  const std::size_t count = base.lines.size();
  std::vector<ReadLine> read(count);
  // Indexes are pushed in ascending order, so front() is a callsign's first line in the base and
  // back() its last. Route names are upper-cased, and station.call is compared with them as it
  // stands.
  std::unordered_map<std::string, std::vector<std::size_t>> routes_of, notes_of;
  for (std::size_t i = 0; i < count; ++i) {
    read[i] = Classify(base.lines[i]);
    if (read[i].kind == LineKind::kRoute) routes_of[read[i].name].push_back(i);
    const std::string noted = StationOfHarvestComment(base.lines[i]);
    if (!noted.empty()) notes_of[noted].push_back(i);
  }
  // What happens at each base line: replaced (by the lines given), dropped,
  // or followed by lines.
  std::vector<std::vector<std::string>> replaced(count), after(count);
  std::vector<bool> is_replaced(count, false), dropped(count, false);
  std::vector<std::string> added;
  // A route line that gives way takes its evidence comment above it and
  // its "# also via" comments below with it.
  auto drop_comments_of = [&](std::size_t line) {
    if (line > 0 && read[line - 1].kind == LineKind::kOther &&
        IsEvidenceComment(base.lines[line - 1]))
      dropped[line - 1] = true;
    for (std::size_t k = line + 1; k < count && IsAlsoViaComment(base.lines[k]); ++k)
      dropped[k] = true;
  };
  for (const HarvestedStation& station : harvest) {
    // What an earlier merge noted of this station is said anew, or not at all.
    const auto notes = notes_of.find(station.call);
    // Dropped for now; the conflict case below takes this back when the notes would come out the
    // same.
    if (notes != notes_of.end())
      for (std::size_t line : notes->second) dropped[line] = true;
    const auto found = routes_of.find(station.call);
    const std::string newest = station.routes.front().manager;
    if (found == routes_of.end()) {
      ++summary.new_callsigns;
      const std::vector<std::string> lines = StationLines(station);
      added.insert(added.end(), lines.begin(), lines.end());
      continue;
    }
    const std::vector<std::size_t>& lines = found->second;
    const std::string base_first = ManagerOfRouteText(read[lines.front()].value);
    // Only the first route line is compared with the newest manager. On a match the routes stay,
    // and the old notes stay dropped, as there is no conflict left to note.
    if (base_first == newest) {
      ++summary.confirmed;
      continue;
    }
    // The base gives way only if the harvest saw the manager of every one of its route lines. One
    // line without a readable manager is enough to make a conflict.
    bool all_seen = true;
    for (std::size_t line : lines) {
      const std::string manager = ManagerOfRouteText(read[line].value);
      all_seen = all_seen && !manager.empty() && SawManager(station, manager);
    }
    if (all_seen) {
      ++summary.changed;
      is_replaced[lines.front()] = true;
      replaced[lines.front()] = StationLines(station);
      // Starts at 1: the first line is dropped where its replacement is written.
      for (std::size_t k = 1; k < lines.size(); ++k) dropped[lines[k]] = true;
      for (std::size_t line : lines) drop_comments_of(line);
      continue;
    }
    ++summary.conflicts;
    summary.conflict_notes.push_back(station.call + ": base '" + read[lines.front()].value +
                                     "' (line " + std::to_string(lines.front() + 1) +
                                     "), harvest " + station.routes.front().Text() + " (" +
                                     EvidenceText(station.routes.front().evidence) + ")");
    std::vector<std::string> note_lines;
    for (const HarvestedRoute& route : station.routes)
      note_lines.push_back("# harvest: " + RouteLine(station.call, route.Text()) + "  (" +
                           EvidenceText(route.evidence) + ")");
    // The same notes where an earlier merge put them stay as they are.
    bool same_notes = notes != notes_of.end() && notes->second.size() == note_lines.size();
    // With the last route line at index 9, two notes must stand at 10 and 11, in the same order
    // and wording.
    for (std::size_t k = 0; same_notes && k < note_lines.size(); ++k)
      same_notes =
          notes->second[k] == lines.back() + 1 + k && base.lines[notes->second[k]] == note_lines[k];
    if (same_notes) {
      for (std::size_t line : notes->second) dropped[line] = false;
    } else {
      after[lines.back()] = note_lines;
    }
  }

  // Each base line gives exactly one keep or drop, in its old order, with new lines put in around
  // them; UnifiedDiff counts the old line numbers from that.
  std::vector<LineEdit> edits;
  edits.reserve(count + added.size() + 8);
  bool issue_written = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& line = base.lines[i];
    std::string setting_line;
    if (read[i].kind == LineKind::kSetting && read[i].name == "issue" && !issue_written) {
      setting_line = "issue: " + std::to_string(issue);
      issue_written = true;
    } else if (read[i].kind == LineKind::kSetting && read[i].name == "label" && set_label) {
      setting_line = "label: " + label;
    }
    // A setting that already reads the same falls through and is kept, so it does not show as a
    // change.
    if (!setting_line.empty() && setting_line != line) {
      edits.push_back({LineEdit::kDrop, line});
      edits.push_back({LineEdit::kAdd, setting_line});
    } else if (is_replaced[i]) {
      edits.push_back({LineEdit::kDrop, line});
      for (const std::string& text : replaced[i]) edits.push_back({LineEdit::kAdd, text});
    } else {
      edits.push_back({dropped[i] ? LineEdit::kDrop : LineEdit::kKeep, line});
    }
    for (const std::string& text : after[i]) edits.push_back({LineEdit::kAdd, text});
  }
  if (!issue_written) {
    // Without an issue line in the base, the new one goes to the very top, and the label right
    // below it if the base has none.
    edits.insert(edits.begin(), {LineEdit::kAdd, "issue: " + std::to_string(issue)});
    if (!base.has_label) edits.insert(edits.begin() + 1, {LineEdit::kAdd, "label: " + label});
  }
  if (!added.empty()) {
    edits.push_back({LineEdit::kAdd, ""});
    edits.push_back({LineEdit::kAdd, "# Harvested: " + std::to_string(summary.new_callsigns) +
                                         " callsigns new to the list"});
    for (const std::string& text : added) edits.push_back({LineEdit::kAdd, text});
  }
  return edits;
}

}  // namespace tool
}  // namespace korva
