// SPDX-License-Identifier: MIT
// The tool's small helpers: option parsing, JSON text, answer lines.
#include <gtest/gtest.h>

#include "tools/korva/support/atomic_file.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/json_output.h"
#include "tools/korva/support/library_answer.h"

namespace korva {
namespace tool {
namespace {

TEST(ToolHelpersTest, ParsesGnuStyleOptions) {
  // Long name, short letter, and whether the option takes a value. The 0 gives "full" no short
  // form.
  const std::vector<OptionSpec> specs = {
      {"full", 0, false}, {"dir", 'd', true}, {"output", 'o', true}};
  // A value may follow as the next argument or after "=". A lone "-" is an operand, and after "--"
  // even "--full" is one. Refused are a missing value, an unknown name or letter, and a value
  // given to an option that takes none.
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
    // Looked up by the long name, also where the value came in through "-d".
    EXPECT_EQ(c.dir, parsed.Value("dir"));
    EXPECT_EQ(c.operands, parsed.operands);
  }
}

TEST(ToolHelpersTest, JsonStringEscapesEveryByteItCannotCarry) {
  EXPECT_EQ("\"K1ABC\"", JsonString("K1ABC"));
  // The quote, backslash, CR, LF and tab have short escapes; other control bytes get four hex
  // digits. 0x7f is escaped too, though JSON would allow it bare.
  EXPECT_EQ("\"a\\\"b\\\\c\\r\\n\\t\\u0001\\u007f\"",
            JsonString(std::string("a\"b\\c\r\n\t\x01\x7f")));
  // Bytes from 0x80 up are escaped one by one by their value, not read as UTF-8, so the output
  // stays ASCII. The length of 3 is needed because the string would otherwise end at the zero
  // byte.
  EXPECT_EQ("\"\\u008e\\u00ff\\u0000\"", JsonString(std::string("\x8e\xff\0", 3)));
  EXPECT_EQ("[]", JsonStringArray({}));
  EXPECT_EQ("[\"a\",\"b\"]", JsonStringArray({"a", "b"}));
}

TEST(ToolHelpersTest, AnswerLinesAndOutcomes) {
  // The CR LF that closes the text starts no further line, but an empty line before it is kept.
  EXPECT_EQ((std::vector<std::string>{"T", "a - b", ""}),
            AnswerLines("T\r\na - b\r\n\r\n"));
  EXPECT_EQ((std::vector<std::string>{"KORVA DATABASE NOT FOUND: x\\KORMAN.REC"}),
            AnswerLines("KORVA DATABASE NOT FOUND: x\\KORMAN.REC"));
  // As korva lookup prints an answer: a lone CR or LF stays as it is.
  const struct {
    // Each CR LF becomes LF, and a text that does not end in CR LF gets one LF more. "T\r\r\n\n"
    // keeps its first CR, turns the pair into LF, keeps the lone LF and gains one: "T\r\n\n\n". An
    // empty text stays empty.
    const char* text;
    const char* printed;
  } kPrinted[] = {
      {"T\r\na - b\r\n", "T\na - b\n"},
      {"KORVA DATABASE NOT FOUND: x", "KORVA DATABASE NOT FOUND: x\n"},
      {"T\r\r\n\n", "T\r\n\n\n"},
      {"T\r\n\r\n\r", "T\n\n\r\n"},
      {"", ""},
  };
  for (const auto& c : kPrinted) {
    // Text already there shows that the function appends and does not overwrite.
    std::string printed = "kept:";
    AppendPrintedLines(c.text, printed);
    EXPECT_EQ(std::string("kept:") + c.printed, printed) << c.text;
  }
  const std::string title = "Korva QSL Manager List, Issue 1, L\r\n";
  // The result alone does not settle the outcome, since it is also a count of lines: 302 under the
  // title line is a found answer, 302 with a message in its place is a bad overlay.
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

// The warning korva lookup and korva adif give once for a found answer
// whose route lines look damaged, and for nothing else.
TEST(ToolHelpersTest, DamagedAnswerWarningNamesTheFirstProblem) {
  const std::string title = "Korva QSL Manager List, Issue 1, L\r\n";
  // Problems are looked for line by line, and the first bad line is the one named: a control byte
  // before a blank line gives the control byte, the other order gives the empty line. A line of
  // blanks counts as empty. 0x7f is a control byte, while bytes such as 0xe9 are accepted as text.
  struct Case {
    std::int32_t result;
    std::string text;
    const char* problem;  // nullptr: no warning
  } cases[] = {
      {-1, title + "W1XYZ\r\n", nullptr},
      {2, title + "W1XYZ\r\n \xe9t\xe9 via K1ABC\r\n", nullptr},
      {-1, title, "no route line"},
      {-1, "Korva QSL Manager List, Issue 1, L", "no route line"},
      {-1, title + "   \r\n", "an empty route line"},
      {2, title + "W1XYZ\r\n\r\n", "an empty route line"},
      {-1, title + "W1\tXYZ\r\n", "control bytes in a route line"},
      {-1, title + "W1XYZ\x7f", "control bytes in a route line"},
      // A lone CR or LF stays inside its line.
      {-1, title + "W1XYZ\rK2", "control bytes in a route line"},
      {2, title + "W1\x01\r\n  \r\n", "control bytes in a route line"},
      {2, title + "  \r\nW1\x01\r\n", "an empty route line"},
      {2, title + "W1\r\n" + std::string("K\0Z", 3), "control bytes in a route line"},
      // Not found, or a message: never a warning.
      {0, title + "\r\n", nullptr},
      {301, "KORVA DATABASE NOT FOUND: KORMAN.REC", nullptr},
      {303, "No Callsign Entered!\r\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Answer answer;
    answer.result = c.result;
    answer.text = c.text;
    const std::string warning = DamagedAnswerWarning(answer, "QA1AA", "/data/");
    if (!c.problem) {
      EXPECT_EQ("", warning);
      continue;
    }
    // The whole sentence is compared, so a change of its wording must be made here too. The
    // directory appears as it was passed, with its closing slash.
    EXPECT_EQ(std::string("the answer for QA1AA has ") + c.problem +
                  ": the data files may be damaged (a truncated overlay?); run 'korva check "
                  "/data/'",
              warning);
  }
}

}  // namespace
}  // namespace tool
}  // namespace korva
