// SPDX-License-Identifier: MIT
#include "tools/korva/support/manager_phrases.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace korva {
namespace tool {
namespace {

std::string Upper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return upper;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> WordsOf(const std::string& upper) {
  std::vector<std::string> words;
  words.reserve(16);  // a comment's words, mostly, without growing
  std::size_t at = 0;
  while (at < upper.size()) {
    while (at < upper.size() && IsBlank(upper[at])) ++at;
    const std::size_t start = at;
    while (at < upper.size() && !IsBlank(upper[at])) ++at;
    if (at > start) words.push_back(upper.substr(start, at - start));
  }
  return words;
}

// Punctuation that ends a sentence or a list around a callsign: "JN1RVS,"
// "(JN1RVS)" "JN1RVS!" are JN1RVS.
bool IsPunctuation(char c) { return std::strchr(",.;!?()[]\"'", c) != nullptr && c != '\0'; }

std::string Stripped(const std::string& word) {
  std::size_t start = 0, end = word.size();
  while (start < end && IsPunctuation(word[start])) ++start;
  while (end > start && IsPunctuation(word[end - 1])) --end;
  return word.substr(start, end - start);
}

// A way of sending written after a manager with '/': "M0OXO/OQRS" is M0OXO.
const char* const kWaysOfSending[] = {"OQRS", "LOTW", "BURO", "BUREAU", "DIRECT",
                                      "EQSL", "CLUBLOG", "DIR"};

std::string WithoutWayOfSending(const std::string& word) {
  const std::size_t slash = word.rfind('/');
  if (slash == std::string::npos) return word;
  const std::string after = word.substr(slash + 1);
  for (const char* way : kWaysOfSending)
    if (after == way) return word.substr(0, slash);
  return word;
}

// The words that introduce a manager, each as a whole word, maybe with a
// ':' or '.' after it ("MGR:", "MGR.").
bool IsIntroducer(const std::string& word) {
  static const char* const kWords[] = {"VIA", "MGR", "MANAGER", "QSL"};
  std::size_t bare = word.size();
  if (bare > 0 && (word.back() == ':' || word.back() == '.')) --bare;
  for (const char* w : kWords)
    if (word.compare(0, bare, w) == 0) return true;
  return false;
}

// The candidate after the introducer at words[i], or "" when the form does
// not apply there. `attached` is what followed "QSL:" or "VIA:" in the same
// word ("QSL:JN1RVS").
bool CandidateAt(const std::vector<std::string>& words, std::size_t i, std::string& candidate) {
  const std::string& word = words[i];
  static const std::string kNoWord;
  auto next = [&](std::size_t k) -> const std::string& {
    return k < words.size() ? words[k] : kNoWord;
  };
  // Forms written in one word: "QSL:X", "VIA:X", "MGR:X".
  for (const char* head : {"QSL:", "VIA:", "MGR:"}) {
    const std::size_t n = std::strlen(head);
    if (word.size() > n && word.compare(0, n, head) == 0) {
      candidate = word.substr(n);
      return true;
    }
  }
  if (word == "QSL") {
    // "QSL VIA X", "QSL MGR X", "QSL MANAGER X", "QSL : X"; a bare "QSL X"
    // is no form ("QSL 2 weeks", "QSL direct").
    const std::string& second = next(i + 1);
    if (second == "VIA" || second == "VIA:" || second == "MGR" || second == "MGR:" ||
        second == "MGR." || second == "MANAGER" || second == "MANAGER:" || second == ":") {
      candidate = next(i + 2);
      return true;
    }
    return false;
  }
  if (word == "QSL:") {
    candidate = next(i + 1);
    return true;
  }
  if (IsIntroducer(word) && word.compare(0, 3, "QSL") != 0) {
    // "VIA X", "VIA: X", "MGR X", "MGR: X", "MGR. X", "MANAGER X"; but
    // the "VIA" of "QSL VIA" and "MGR" of "QSL MGR" were read with it.
    if (i > 0 && words[i - 1] == "QSL") return false;
    candidate = next(i + 1);
    if (candidate == ":") candidate = next(i + 2);
    return true;
  }
  return false;
}

// Whether `upper` holds "VIA", "MGR", "MANAGER" or "QSL" anywhere: every
// form has one of them, and most spot comments none.
bool MayNameManager(const std::string& upper) {
  for (const char* word : {"VIA", "MGR", "MANAGER", "QSL"})
    if (upper.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

bool IsManagerCallsign(const std::string& word) {
  if (word.size() < 3 || word.size() > 14) return false;
  if (word.front() == '/' || word.back() == '/') return false;
  bool letter = false, digit = false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (c >= 'A' && c <= 'Z') {
      letter = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '/') {
      if (word[i - 1] == '/') return false;
    } else {
      return false;
    }
  }
  if (!letter || !digit) return false;
  // The longest part is the callsign proper ("W1/K1ABC/P": K1ABC).
  std::size_t best_start = 0, best_length = 0, start = 0;
  for (std::size_t i = 0; i <= word.size(); ++i) {
    if (i == word.size() || word[i] == '/') {
      if (i - start > best_length) best_start = start, best_length = i - start;
      start = i + 1;
    }
  }
  const char last = word[best_start + best_length - 1];
  bool part_digit = false;
  for (std::size_t i = best_start; i < best_start + best_length; ++i)
    if (word[i] >= '0' && word[i] <= '9') part_digit = true;
  return last >= 'A' && last <= 'Z' && part_digit;
}

ManagerFound ManagerInComment(const std::string& comment, std::string& manager) {
  manager.clear();
  const std::string upper = Upper(comment);
  if (!MayNameManager(upper)) return ManagerFound::kNone;
  const std::vector<std::string> words = WordsOf(upper);
  ManagerFound found = ManagerFound::kNone;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string candidate;
    if (!CandidateAt(words, i, candidate)) continue;
    candidate = WithoutWayOfSending(Stripped(candidate));
    if (!IsManagerCallsign(candidate)) {
      if (found == ManagerFound::kNone) found = ManagerFound::kNotCallsign;
      continue;
    }
    if (!manager.empty() && manager != candidate) {
      manager.clear();
      return ManagerFound::kAmbiguous;
    }
    manager = candidate;
    found = ManagerFound::kManager;
  }
  return found;
}

ManagerFound ManagerInQslVia(const std::string& qsl_via, std::string& manager) {
  // Most fields are a callsign alone: no words to split.
  manager.assign(qsl_via);
  for (char& c : manager)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (IsManagerCallsign(manager)) return ManagerFound::kManager;
  const std::vector<std::string> words = WordsOf(Upper(qsl_via));
  // "JN1RVS", and "JN1RVS direct", "JN1RVS (OQRS)": a callsign and ways
  // of sending only.
  bool only_ways = !words.empty();
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string rest = Stripped(words[i]);
    bool way = false;
    for (const char* w : kWaysOfSending) way = way || rest == w;
    only_ways = only_ways && way;
  }
  if (only_ways) {
    const std::string word = WithoutWayOfSending(Stripped(words[0]));
    if (IsManagerCallsign(word)) {
      manager = word;
      return ManagerFound::kManager;
    }
  }
  const ManagerFound found = ManagerInComment(qsl_via, manager);
  if (found == ManagerFound::kNone && !words.empty()) return ManagerFound::kNotCallsign;
  return found;
}

}  // namespace tool
}  // namespace korva
