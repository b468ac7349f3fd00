// The tool's small helpers: option parsing, JSON text, answer lines.
#include <gtest/gtest.h>

#include "tools/korva/command_line.h"
#include "tools/korva/json_output.h"
#include "tools/korva/library_answer.h"

namespace korva {
namespace tool {
namespace {

TEST(ToolHelpersTest, ParsesGnuStyleOptions) {
  const std::vector<OptionSpec> specs = {
      {"full", 0, false}, {"dir", 'd', true}, {"output", 'o', true}};
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* dir;
    std::vector<std::string> operands;
  } cases[] = {
      {{"--dir", "/x", "K1ABC"}, true, "/x", {"K1ABC"}},
      {{"K1ABC", "--dir=/y", "-"}, true, "/y", {"K1ABC", "-"}},
      {{"-d", "/z", "--", "--full"}, true, "/z", {"--full"}},
      {{"--dir"}, false, "", {}},
      {{"--bogus"}, false, "", {}},
      {{"--full=yes"}, false, "", {}},
      {{"-x"}, false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    ParsedArgs parsed;
    std::string error;
    EXPECT_EQ(c.ok, ParseArgs(c.args, specs, parsed, error));
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(c.dir, parsed.Value("dir"));
    EXPECT_EQ(c.operands, parsed.operands);
  }
}

TEST(ToolHelpersTest, JsonStringEscapesEveryByteItCannotCarry) {
  EXPECT_EQ("\"K1ABC\"", JsonString("K1ABC"));
  EXPECT_EQ("\"a\\\"b\\\\c\\r\\n\\t\\u0001\\u007f\"",
            JsonString(std::string("a\"b\\c\r\n\t\x01\x7f")));
  EXPECT_EQ("\"\\u008e\\u00ff\\u0000\"", JsonString(std::string("\x8e\xff\0", 3)));
  EXPECT_EQ("[]", JsonStringArray({}));
  EXPECT_EQ("[\"a\",\"b\"]", JsonStringArray({"a", "b"}));
}

TEST(ToolHelpersTest, AnswerLinesAndOutcomes) {
  EXPECT_EQ((std::vector<std::string>{"T", "a - b", ""}),
            AnswerLines("T\r\na - b\r\n\r\n"));
  EXPECT_EQ((std::vector<std::string>{"KORVA DATABASE NOT FOUND: x\\KORMAN.REC"}),
            AnswerLines("KORVA DATABASE NOT FOUND: x\\KORMAN.REC"));
  const std::string title = "Korva QSL Manager List, Issue 1, L\r\n";
  struct Case {
    std::int32_t result;
    std::string text;
    Outcome outcome;
  } cases[] = {
      {-1, title + "W1XYZ\r\n", Outcome::kFound},
      {0, title + "A route for X was not found.\r\n", Outcome::kNotFound},
      {301, "KORVA DATABASE NOT FOUND: KORMAN.REC", Outcome::kNoDatabase},
      {302, "KV1.OVL missing or corrupt.\r\n", Outcome::kBadOverlay},
      {303, "No Callsign Entered!\r\n", Outcome::kNoCallsign},
      // A callsign with 302 route lines is found, not a bad overlay.
      {302, title + "line\r\n", Outcome::kFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Answer answer;
    answer.result = c.result;
    answer.text = c.text;
    EXPECT_EQ(c.outcome, OutcomeOf(answer));
  }
}

}  // namespace
}  // namespace tool
}  // namespace korva
