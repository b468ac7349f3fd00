// SPDX-License-Identifier: MIT
#include "tools/korva/support/spot_line.h"

#include <vector>

#include "tools/korva/support/harvest_dates.h"

namespace korva {
namespace tool {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Word {
  std::size_t start, end;
};

// Words are kept as half-open offsets into `text`, not as copies, so that callers can cut a
// comment out of the line with its inner spacing intact. Offsets count from the start of `text`
// even when the search begins at `from`.
std::vector<Word> WordsOf(const std::string& text, std::size_t from) {
  std::vector<Word> words;
  words.reserve(16);  // a spot's words, mostly, without growing
  std::size_t at = from;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    // Blanks at the end of the text leave at equal to start, which must not count as an empty
    // word.
    if (at > start) words.push_back({start, at});
  }
  return words;
}

std::string TextOf(const std::string& line, const Word& word) {
  return line.substr(word.start, word.end - word.start);
}

// 14025.0, 7003, 144300.5: digits with at most one '.'.
bool IsFrequency(const std::string& word) {
  bool digit = false, dot = false;
  for (char c : word) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      return false;
    }
  }
  // At least one digit is required, so "." alone fails, while "14025." passes. "1.2.3" has already
  // failed at its second dot.
  return digit;
}

// 1234Z, as spots give the time.
bool IsTime(const std::string& word) {
  if (word.size() != 5 || (word[4] != 'Z' && word[4] != 'z')) return false;
  for (int i = 0; i < 4; ++i)
    if (word[i] < '0' || word[i] > '9') return false;
  // Hours are checked as a number and minutes by their tens digit: 2359Z passes, 2400Z and 1260Z
  // do not. This keeps many five-character words of a comment from being taken for the time.
  return (word[0] - '0') * 10 + (word[1] - '0') < 24 && word[2] < '6';
}

std::string Trimmed(const std::string& text) {
  std::size_t start = 0, end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// "DX de" in any letter case, as a word; npos when the line has none.
std::size_t FindDxDe(const std::string& line) {
  // The bound is written as a sum because size() - 6 would wrap round on a line shorter than six
  // characters.
  for (std::size_t at = 0; at + 6 <= line.size(); ++at) {
    if ((line[at] != 'D' && line[at] != 'd') || (line[at + 1] != 'X' && line[at + 1] != 'x'))
      continue;
    if (line[at + 2] != ' ' || (line[at + 3] != 'd' && line[at + 3] != 'D') ||
        (line[at + 4] != 'e' && line[at + 4] != 'E') || line[at + 5] != ' ')
      continue;
    // The match must begin a word, so the "DX de " inside "FDX de " is passed over. A ']' also
    // counts as a boundary, for a bracketed date set directly against it.
    if (at == 0 || IsBlank(line[at - 1]) || line[at - 1] == ']') return at;
  }
  return std::string::npos;
}

// The first date column among the words before `end` ("2024-11-20 12:34"
// or "[2024-11-20 12:34:56]").
std::int32_t DateBefore(const std::string& line, std::size_t end) {
  // The prefix starts at 0, so offsets found in it hold for the whole line too.
  for (const Word& word : WordsOf(line.substr(0, end), 0)) {
    std::string text = TextOf(line, word);
    while (!text.empty() && (text.front() == '[' || text.front() == '(')) text.erase(0, 1);
    // In "[2024-11-20 12:34:56]" the first word is "[2024-11-20"; its bracket has to go before
    // DateWord sees the date.
    while (!text.empty() && (text.back() == ']' || text.back() == ')' || text.back() == ',' ||
                             text.back() == ':'))
      text.pop_back();
    const std::int32_t date = DateWord(text);
    if (date != 0) return date;
  }
  return 0;
}

SpotRead ReadLiveSpot(const std::string& line, std::size_t dx_de, Spot& spot,
                      std::string& problem) {
  // The search starts after the six characters of "DX de ", so the colon of a logged time such as
  // 12:34 in front of it is never taken for the spotter's.
  const std::size_t colon = line.find(':', dx_de + 6);
  if (colon == std::string::npos) {
    problem = "\"DX de\" without the spotter's \"CALL:\"";
    return SpotRead::kBad;
  }
  const std::vector<Word> words = WordsOf(line, colon + 1);
  // Both the frequency and the spotted call must be there. Nothing is written to `spot` before
  // these checks pass, so a kBad line leaves it empty.
  if (words.size() < 2 || !IsFrequency(TextOf(line, words[0]))) {
    problem = "no frequency after the spotter";
    return SpotRead::kBad;
  }
  spot.spotted = TextOf(line, words[1]);
  // The comment runs to the time, the last word of the form 1234Z; what
  // follows it (a locator) is no part of it.
  std::size_t comment_end = line.size();
  // Counting down finds the last time, so an earlier 1200Z inside the comment stays in it. The
  // test runs before the decrement, so the index goes from the last word down to 2 and never
  // reaches the frequency or the call. In the header's first example the seven words are tried
  // from FN42 (6) to 1234Z (5), where the comment is cut. Without a time the comment runs to the
  // end of the line.
  for (std::size_t i = words.size(); i-- > 2;) {
    if (IsTime(TextOf(line, words[i]))) {
      comment_end = words[i].start;
      break;
    }
  }
  const std::size_t comment_start = words[1].end;
  // When the line ends with the call, both offsets are equal and the comment is empty.
  spot.comment =
      comment_end > comment_start ? Trimmed(line.substr(comment_start, comment_end - comment_start))
                                  : std::string();
  spot.date = DateBefore(line, dx_de);
  return SpotRead::kSpot;
}

// FREQ CALL DATE TIME COMMENT <SPOTTER>.
SpotRead ReadListingSpot(const std::string& line, Spot& spot) {
  const std::vector<Word> words = WordsOf(line, 0);
  // Unlike a "DX de" line, one that fails here is not reported as bad: banners and ordinary text
  // come this way too.
  if (words.size() < 4 || !IsFrequency(TextOf(line, words[0]))) return SpotRead::kNotSpot;
  const std::int32_t date = DateWord(TextOf(line, words[2]));
  if (date == 0 || !IsTime(TextOf(line, words[3]))) return SpotRead::kNotSpot;
  spot.spotted = TextOf(line, words[1]);
  spot.date = date;
  std::size_t comment_end = line.size();
  const std::string last = TextOf(line, words.back());
  // The count keeps the four leading columns out of this test, and the length keeps a bare "<>" in
  // the comment. Only a last word such as "<K1ABC>" is cut off as the spotter.
  if (words.size() > 4 && last.size() > 2 && last.front() == '<' && last.back() == '>')
    comment_end = words.back().start;
  spot.comment = comment_end > words[3].end
                     ? Trimmed(line.substr(words[3].end, comment_end - words[3].end))
                     : std::string();
  return SpotRead::kSpot;
}

}  // namespace

SpotRead ReadSpotLine(const std::string& line, Spot& spot, std::string& problem) {
  // Clearing both results first lets a caller reuse them from line to line without an old date or
  // problem showing through.
  spot = Spot();
  problem.clear();
  const std::size_t dx_de = FindDxDe(line);
  // Once "DX de" is found the line is judged as a live spot only; a failure there does not fall
  // back to the listing form.
  if (dx_de != std::string::npos) return ReadLiveSpot(line, dx_de, spot, problem);
  return ReadListingSpot(line, spot);
}

}  // namespace tool
}  // namespace korva
