// SPDX-License-Identifier: MIT
// What the lists of switch_under_lookups.sh answer, for the hosts that
// look up while they are packed: an even issue is "list A", callsigns QA0
// to QA299 with the route ALPHA<i>; an odd issue is "list B", QA0 to QA599
// with BRAVO<i> and, for odd i, a second route "@ NB<i>". So an answer
// shows by its title which list it must come from, and the lines must be
// exactly that list's.
#ifndef KORVA_TESTS_PUBLISH_SWITCH_EXPECTED_H_
#define KORVA_TESTS_PUBLISH_SWITCH_EXPECTED_H_

#include <cstdint>
#include <cstdlib>
#include <string>

namespace korva {
namespace testing {

// The answer list `issue` gives for QA<i>, and its result; a not-found
// answer goes on with the publisher's address after this.
inline std::string ExpectedSwitchAnswer(long issue, int i, std::int32_t& result) {
  const bool a = issue % 2 == 0;
  const std::string call = "QA" + std::to_string(i);
  std::string text = "Korva QSL Manager List, Issue " + std::to_string(issue) + ", list " +
                     (a ? "A" : "B") + "\r\n";
  if (a && i >= 300) {
    result = 0;
    return text + "A route for " + call + " was not found.\r\n";
  }
  if (a) {
    result = -1;
    return text + "ALPHA" + std::to_string(i) + "\r\n";
  }
  text += "BRAVO" + std::to_string(i) + "\r\n";
  if (i % 2 == 1) {
    result = 2;
    return text + " " + call + " is NOT via NB" + std::to_string(i) + ".\r\n";
  }
  result = -1;
  return text;
}

// The issue an answer's title names, or -1 for no title.
inline long IssueOfAnswer(const std::string& text) {
  const std::string prefix = "Korva QSL Manager List, Issue ";
  if (text.compare(0, prefix.size(), prefix) != 0) return -1;
  return std::strtol(text.c_str() + prefix.size(), nullptr, 10);
}

// True when `text` and `result` are wholly what the list its title names
// answers for QA<i>.
inline bool IsWholeSwitchAnswer(const std::string& text, std::int32_t result, int i) {
  const long issue = IssueOfAnswer(text);
  if (issue < 0) return false;
  std::int32_t wanted = 0;
  const std::string expected = ExpectedSwitchAnswer(issue, i, wanted);
  if (result != wanted) return false;
  if (wanted != 0) return text == expected;
  // The not-found message's second line names the publisher's address.
  return text.compare(0, expected.size(), expected) == 0 &&
         text.find("Please visit ") == expected.size();
}

}  // namespace testing
}  // namespace korva

#endif  // KORVA_TESTS_PUBLISH_SWITCH_EXPECTED_H_
