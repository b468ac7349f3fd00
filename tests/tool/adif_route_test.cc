// SPDX-License-Identifier: MIT
#include "tools/korva/support/adif_route.h"

#include <gtest/gtest.h>

namespace korva {
namespace tool {
namespace {

// Checks how a route is taken from a whole answer, skipping its title, blank lines and NOT-via
// lines, and how a route that is just a manager's callsign is told from free text.
TEST(AdifRouteTest, FirstRouteLineOfTheBriefAnswer) {
  // Without the title in front, a reader that took the first line as the route would pass.
  const std::string title = "Korva QSL Manager List, Issue 7, Spring\r\n";
  struct Case {
    const char* lines;
    bool has_route;
    const char* via;
  } cases[] = {
      {"W1XYZ\r\n", true, "W1XYZ"},
      {"  VIA BUREAU  \r\n", true, "VIA BUREAU"},
      {"Home Call\r\n", true, "Home Call"},
      {"K1ABC\r\nW2DEF\r\n", true, "K1ABC"},
      {" K7NV is NOT via W7OLD.\r\nW7NEW\r\n", true, "W7NEW"},
      {" K7NV is NOT via W7OLD.\r\n", false, ""},
      {"   \r\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string via;
    EXPECT_EQ(c.has_route, QslViaFromAnswer(title + c.lines, via));
    EXPECT_EQ(c.via, via);
  }
}

TEST(AdifRouteTest, ManagerCallsignOfRoute) {
  // A leading "via" and outer spaces are dropped and letters raised, but a further word, as in
  // "W3HNK direct", makes it a text route.
  const struct {
    const char* route;
    const char* callsign;  // nullptr: a text route
  } kCases[] = {
      {"W3HNK", "W3HNK"},         {"via W3HNK", "W3HNK"},
      {"  VIA w3hnk ", "W3HNK"},  {"Via  EA5/W3HNK/P", "EA5/W3HNK/P"},
      {"LoTW only", nullptr},     {"Home Call", nullptr},
      {"VIA BUREAU", nullptr},    {"via", nullptr},
      {"W3HNK direct", nullptr},  {"/W3HNK", nullptr},
      {"ABC: 95 or later CBA", nullptr}, {"12345", nullptr},
      {"", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.route);
    // The preset value shows that a refused route leaves the output untouched.
    std::string callsign = "unchanged";
    EXPECT_EQ(c.callsign != nullptr, ManagerCallsignOfRoute(c.route, callsign));
    EXPECT_EQ(c.callsign ? c.callsign : "unchanged", callsign);
  }
}

}  // namespace
}  // namespace tool
}  // namespace korva
