#include "tools/korva/adif_route.h"

#include <gtest/gtest.h>

namespace korva {
namespace tool {
namespace {

TEST(AdifRouteTest, FirstRouteLineOfTheBriefAnswer) {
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

}  // namespace
}  // namespace tool
}  // namespace korva
