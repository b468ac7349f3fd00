// korva lookup: callsigns to answers, through a list of the library's
// handle interface or, with --exports, through the five exports.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/korva/command_line.h"
#include "tools/korva/console.h"
#include "tools/korva/json_output.h"
#include "tools/korva/library_answer.h"
#include "tools/binding/library_binding.h"
#include "tools/korva/tool_commands.h"
#include "tools/korva/user_paths.h"

namespace korva {
namespace tool {
namespace {

const char kLookupHelp[] =
    "Usage: korva lookup [--full] [--dir DIR] [--json | --raw] [--exports]\n"
    "                    [--line-buffered] CALL...\n"
    "       korva lookup [options] -     (one callsign per line on stdin)\n"
    "\n"
    "Looks each callsign up in the QSL-manager list and prints the answer\n"
    "the library gives a logging program: a title line and the route lines.\n"
    "\n"
    "  --full       full answer (KvFindFull): a single route line holding\n"
    "               \" - \" is split into its parts instead of shortened\n"
    "  --dir DIR    the data directory (KvSetPath); without it the library\n"
    "               uses the directory of the korva program itself\n"
    "  --json       one JSON object per callsign and line:\n"
    "               {\"callsign\", \"result\", \"outcome\", \"title\", \"lines\",\n"
    "               \"message\"}; bytes above 127 as \\u0080..\\u00ff\n"
    "  --raw        the answer bytes exactly as the library wrote them,\n"
    "               CR LF line ends included, nothing added between answers\n"
    "  --exports    look up through the five exports (KvSetPath, KvFindMgr,\n"
    "               KvFindFull) as a logging program does, instead of one\n"
    "               open list; the answers are the same, but each lookup\n"
    "               reads both files again and an absent overlay is created\n"
    "               empty\n"
    "  --line-buffered\n"
    "               write each answer out as soon as it is made; the default\n"
    "               when standard output is a terminal, and when - reads the\n"
    "               callsigns from a terminal or a pipe (a program that sends\n"
    "               a callsign and reads its answer before the next). Else,\n"
    "               callsigns from a file or the command line, the answers\n"
    "               go out in large pieces: the same bytes, in less time\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 every callsign found, 1 some callsign not found,\n"
    "2 usage error, no usable data directory or an empty callsign.\n";

// The settings LookUpAll works by. RunLookup refuses json and raw together, so at most one of them
// is set.
struct LookupOptions {
  bool full = false;
  bool json = false;
  bool raw = false;
  bool line_buffered = false;
};

// Answers for a person or a program waiting on each go out one by one;
// otherwise in large pieces, as a write of every answer on its own costs
// more than the lookup (each is a system call, on Windows a round trip).
// Standard output is flushed before any message on standard error, so the
// two interleave as they would unbuffered.
class AnswerOutput {
 public:
  // The buffer is set before this object writes anything, since setvbuf must come before other
  // operations on the stream. With each set, the stream keeps its own buffering and Write flushes
  // instead.
  explicit AnswerOutput(bool each) : each_(each) {
    if (!each_) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  }
  void Write(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    if (each_) std::fflush(stdout);
  }
  void BeforeMessage() { std::fflush(stdout); }

 private:
  bool each_;
};

// Reads the callsigns of standard input: one per line, LF or CR LF ended;
// lines holding only blanks and TABs are skipped.
void ReadCallsignsFromStdin(std::vector<std::string>& calls) {
  std::string line;
  while (std::getline(std::cin, line)) {
    // getline removes the LF only. A CR left at the end of a CR LF line would otherwise become
    // part of the callsign.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    calls.push_back(line);
  }
}

// A found or not-found answer fills title and lines and leaves message null. With other outcomes
// the first line of the text is the message, title is null and lines is empty, so a reader can
// tell the two apart by which is null.
void PrintJson(const std::string& call, const Answer& answer, Outcome outcome,
               AnswerOutput& output) {
  std::vector<std::string> lines = AnswerLines(answer.text);
  bool is_answer = outcome == Outcome::kFound || outcome == Outcome::kNotFound;
  std::string title = "null";
  std::string message = "null";
  std::vector<std::string> route_lines;
  if (is_answer) {
    if (!lines.empty()) title = JsonString(lines[0]);
    // Leaves out the title. With no lines at all the offset is 0, since begin() + 1 would go past
    // the end of an empty vector.
    route_lines.assign(lines.begin() + (lines.empty() ? 0 : 1), lines.end());
  } else {
    message = JsonString(lines.empty() ? std::string() : lines[0]);
  }
  std::string out = "{\"callsign\":" + JsonString(call) +
                    ",\"result\":" + std::to_string(answer.result) +
                    ",\"outcome\":" + JsonString(OutcomeName(outcome)) +
                    ",\"title\":" + title +
                    ",\"lines\":" + JsonStringArray(route_lines) +
                    ",\"message\":" + message + "}\n";
  output.Write(out);
}

// The blank line goes in front of each answer but the first, so none trails after the last.
void PrintText(const Answer& answer, bool first, AnswerOutput& output) {
  std::string out = first ? "" : "\n";
  for (const std::string& line : AnswerLines(answer.text)) out += line + "\n";
  output.Write(out);
}

// Every callsign in turn, printed as the options say; the exit status.
// `directory` is named in the warning about a damaged answer.
int LookUpAll(const std::vector<std::string>& calls, const LookupOptions& options,
              const std::string& directory, AnswerSource& source) {
  // Text mode on Windows would add a CR before each LF, turning the library's CR LF into CR CR LF.
  if (options.raw) UseBinaryStdout();
  AnswerOutput output(options.line_buffered);
  bool any_error = false;
  bool any_missing = false;
  bool any_printed = false;
  bool warned = false;
  for (size_t i = 0; i < calls.size(); ++i) {
    Answer answer = LookUp(source, calls[i], options.full);
    Outcome outcome = OutcomeOf(answer);
    // At most one warning a run: once warned is set, further answers are not examined for damage.
    const std::string warning = warned ? "" : DamagedAnswerWarning(answer, calls[i], directory);
    if (!warning.empty()) {
      output.BeforeMessage();
      std::fprintf(stderr, "korva lookup: warning: %s\n", warning.c_str());
      warned = true;
    }
    if (options.json) {
      PrintJson(calls[i], answer, outcome, output);
    } else if (options.raw) {
      // Raw output writes the text for any outcome, a failure message of the library included.
      // That message then appears on standard error as well.
      output.Write(answer.text);
    } else if (outcome == Outcome::kFound || outcome == Outcome::kNotFound) {
      // any_printed and not the index decides on the blank line: if the first callsign is empty
      // and prints nothing, the second still starts without one.
      PrintText(answer, !any_printed, output);
      any_printed = true;
    }
    if (outcome == Outcome::kNotFound) any_missing = true;
    if (outcome == Outcome::kNoCallsign) {
      // An empty callsign does not stop the run. The ones after it are still answered, and the
      // exit status tells of the error at the end.
      any_error = true;
      output.BeforeMessage();
      // The number is the place in the collected list, counted from 1, in which each callsign read
      // from standard input takes a place of its own.
      std::fprintf(stderr, "korva lookup: argument %zu: empty callsign\n", i + 1);
    } else if (outcome == Outcome::kNoDatabase ||
               outcome == Outcome::kBadOverlay) {
      // The same for every further callsign: say it once and stop.
      std::vector<std::string> lines = AnswerLines(answer.text);
      output.BeforeMessage();
      std::fprintf(stderr, "korva lookup: %s\n",
                   lines.empty() ? "" : ShownPath(lines[0]).c_str());
      // The answers already made have gone out by the flush above. Callsigns after this one are
      // not looked up, and the status is the error even if some were found.
      return kExitDataError;
    }
  }
  output.BeforeMessage();
  // An error outweighs a miss: with one empty and one unknown callsign the status is 2, not 1.
  if (any_error) return kExitDataError;
  return any_missing ? kExitNotFound : kExitOk;
}

}  // namespace

// Settles the options first, then collects the callsigns, opens the source and hands both to
// LookUpAll. Usage errors are thus reported before standard input is read or the data files are
// opened.
int RunLookup(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {
      {"full", 0, false}, {"dir", 'd', true}, {"json", 0, false},
      {"raw", 0, false},  {"exports", 0, false}, {"line-buffered", 0, false},
      {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("lookup", error);
  if (parsed.Has("help")) return PrintHelp(kLookupHelp);
  LookupOptions options;
  options.full = parsed.Has("full");
  options.json = parsed.Has("json");
  options.raw = parsed.Has("raw");
  if (options.json && options.raw)
    return UsageError("lookup", "--json and --raw exclude each other");
  if (parsed.operands.empty())
    return UsageError("lookup", "no callsign given (use - to read them from stdin)");

  bool reads_stdin = false;
  // Found out before the callsigns are collected, as the choice of buffering depends on it.
  for (const std::string& operand : parsed.operands) reads_stdin = reads_stdin || operand == "-";
  options.line_buffered = parsed.Has("line-buffered") || StdoutIsTerminal() ||
                          (reads_stdin && StdinMayWaitOnAnswers());

  std::vector<std::string> calls;
  // Standard input can be read to its end only once. With "W1AW - K1ABC -" its callsigns stand
  // between W1AW and K1ABC, and the second "-" adds nothing.
  bool stdin_read = false;
  for (const std::string& operand : parsed.operands) {
    if (operand == "-") {
      if (!stdin_read) ReadCallsignsFromStdin(calls);
      stdin_read = true;
    } else {
      calls.push_back(operand);
    }
  }

  std::string directory = ProgramDirectory();
  // Made absolute before the source is opened, so the path still means what the user typed if the
  // current directory changes later.
  if (parsed.Has("dir")) directory = AbsoluteUserPath(parsed.Value("dir"));
  AnswerSource source;
  // The directory is passed even without --dir, and the second argument says whether the user
  // named it.
  if (!OpenAnswerSource(directory, parsed.Has("dir"), parsed.Has("exports"), source, error))
    return DataError("lookup", error);
  // The status is held so that the source is closed on each way out of LookUpAll, the early stop
  // at a data error included.
  const int status = LookUpAll(calls, options, directory, source);
  CloseAnswerSource(source);
  return status;
}

}  // namespace tool
}  // namespace korva
