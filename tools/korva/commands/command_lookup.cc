// SPDX-License-Identifier: MIT
// korva lookup: callsigns to answers, through a list of the library's
// handle interface or, with --exports, through the five exports.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "format/qso_period.h"
#include "format/text_rules.h"
#include "platform/console.h"
#include "tools/korva/support/bounded_cache.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/data_directory.h"
#include "tools/korva/support/json_output.h"
#include "tools/korva/support/library_answer.h"
#include "tools/korva/support/route_records.h"
#include "tools/binding/library_binding.h"
#include "tools/korva/commands/tool_commands.h"
#include "tools/korva/support/user_paths.h"

namespace korva {
namespace tool {
namespace {

const char kLookupHelp[] =
    "Usage: korva lookup [--full] [--dir DIR] [--json | --raw] [--exports]\n"
    "                    [--date YYYY-MM-DD] [--base-call] [--line-buffered] CALL...\n"
    "       korva lookup [options] -     (one callsign per line on stdin)\n"
    "\n"
    "Looks each callsign up in the QSL-manager list and prints the answer\n"
    "the library gives a logging program: a title line and the route lines.\n"
    "\n"
    "  --full       full answer (KvFindFull): a single route line holding\n"
    "               \" - \" is split into its parts instead of shortened\n"
    "  --dir DIR    the data directory (KvSetPath); without it, the first of\n"
    "               $KORVA_DIR, $XDG_DATA_HOME/korva (~/.local/share/korva),\n"
    "               korva under each of $XDG_DATA_DIRS (/usr/local/share,\n"
    "               /usr/share) and the korva program's own directory that\n"
    "               holds a list (on Windows $KORVA_DIR, then the program's\n"
    "               directory); korva find shows the search\n"
    "  --json       one JSON object per callsign and line:\n"
    "               {\"callsign\", \"result\", \"outcome\", \"title\", \"lines\",\n"
    "               \"routes\", \"message\"}; bytes above 127 as \\u0080..\\u00ff;\n"
    "               \"routes\" holds each route line read as a record:\n"
    "               {\"kind\", \"manager\", \"methods\", \"since\", \"from\",\n"
    "               \"until\", \"text\"} (and \"valid\" with --date)\n"
    "  --raw        the answer bytes exactly as the library wrote them,\n"
    "               CR LF line ends included, nothing added between answers\n"
    "  --exports    look up through the five exports (KvSetPath, KvFindMgr,\n"
    "               KvFindFull) as a logging program does, instead of one\n"
    "               open list; the answers are the same, but each lookup\n"
    "               reads both files again and an absent overlay is created\n"
    "               empty\n"
    "  --date YYYY-MM-DD\n"
    "               for a QSO on that day: the routes valid on it first, the\n"
    "               others after them, each marked \"[not valid on YYYY-MM-DD]\"\n"
    "  --base-call  a callsign with '/' that has no entry is answered for its\n"
    "               base call, the part that is a full callsign (OZ/DD5PX:\n"
    "               DD5PX; K1ABC/P: K1ABC), and the answer says so: a line\n"
    "               \"(no entry for OZ/DD5PX: answered for its base call DD5PX)\"\n"
    "               in front, \"base_call\" in JSON\n"
    "  --line-buffered\n"
    "               write each answer out as soon as it is made; the default\n"
    "               when standard output is a terminal, and when - reads the\n"
    "               callsigns from a terminal or a pipe (a program that sends\n"
    "               a callsign and reads its answer before the next). Else,\n"
    "               callsigns from a file or the command line, the answers\n"
    "               go out in large pieces: the same bytes, in less time\n"
    "  -h, --help   this text\n"
    "\n"
    "One run answers from one snapshot of the data files: the list is\n"
    "opened once, so a list published into the directory while korva runs\n"
    "(korva pack replacing the files) shows from the next run on. Each\n"
    "distinct callsign is looked up once and a repeat is given the same\n"
    "answer (a run of more than a hundred thousand different callsigns may\n"
    "look one up again). With --exports the files are read at every lookup,\n"
    "as a logging program reads them: when they are replaced during the run,\n"
    "every answer from then on, repeats included, comes from the new files,\n"
    "and a warning on standard error says from which callsign on. Standard\n"
    "input is answered line by line as it arrives; a line of more than 4096\n"
    "bytes is no callsign: it is named on standard error and skipped, and the\n"
    "lines after it are still answered.\n"
    "\n"
    "Exit status: 0 every callsign found, 1 some callsign not found,\n"
    "2 usage error, no usable data directory, an empty callsign or a line\n"
    "too long.\n";

struct LookupOptions {
  bool full = false;
  bool json = false;
  bool raw = false;
  bool line_buffered = false;
  std::string date;  // "" for none
  bool base_call = false;
  bool NeedsRoutes() const { return json || !date.empty() || base_call; }
};

// Answers for a person or a program waiting on each go out one by one;
// otherwise in large pieces, as a write of every answer on its own costs
// more than the lookup (each is a system call, on Windows a round trip).
// Standard output is flushed before any message on standard error, so the
// two interleave as they would unbuffered.
class AnswerOutput {
 public:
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

// The longest line of standard input taken as a callsign: far above any
// callsign (a dozen bytes) or any line a logging program writes, and small
// enough that a line without end (a file of zero bytes, a binary by
// mistake) costs no more memory than this.
const std::size_t kLongestInputLine = 4096;

// Standard input line by line, LF ended (the last line perhaps not), its
// bytes taken in pieces as they arrive: a line is given as soon as it is
// whole, without waiting for more to fill a piece. A line longer than
// kLongestInputLine (a CR before its LF not counted) is not kept: Next
// reports it with `too_long` as soon as it is known to be too long (a
// line without end is named at once), and its bytes are then dropped as
// they arrive, up to its LF, so memory
// stays below a piece and a longest line whatever comes in.
class StdinLines {
 public:
  bool Next(std::string& line, bool& too_long) {
    too_long = false;
    for (;;) {
      const std::size_t size = buffer_.size();
      const char* const text = buffer_.data();
      const void* end = std::memchr(text + searched_, '\n', size - searched_);
      if (end) {
        const std::size_t cut = static_cast<std::size_t>(static_cast<const char*>(end) - text);
        const bool dropped = dropping_;
        dropping_ = false;
        const std::size_t from = at_;
        at_ = searched_ = cut + 1;
        if (dropped) continue;  // the end of a line reported already
        return Give(text + from, cut - from, line, too_long);
      }
      searched_ = size;
      // One byte more than the longest line: its CR, when the LF follows.
      if (!dropping_ && size - at_ > kLongestInputLine + 1) {
        dropping_ = too_long = true;
        buffer_.clear();
        at_ = searched_ = 0;
        line.clear();
        return true;
      }
      if (ended_) {
        if (at_ == size || dropping_) return false;
        const std::size_t from = at_;
        at_ = size;
        return Give(text + from, size - from, line, too_long);
      }
      // The part line to the front, then the next piece behind it; the
      // part of a line too long to keep is dropped instead.
      if (dropping_) buffer_.clear();
      else buffer_.erase(0, at_);
      searched_ = buffer_.size();
      at_ = 0;
      piece_.resize(1 << 16);
      const long got = ReadStandardInput(piece_.data(), piece_.size());
      if (got <= 0) ended_ = true;
      else buffer_.append(piece_.data(), static_cast<std::size_t>(got));
    }
  }

 private:
  // A whole line of `length` bytes at `text`: into `line`, or `too_long`
  // when it holds more than kLongestInputLine bytes before a CR at its
  // end (Windows' standard input drops that CR, POSIX's keeps it: the
  // same lines pass on both).
  static bool Give(const char* text, std::size_t length, std::string& line, bool& too_long) {
    const std::size_t bytes = length > 0 && text[length - 1] == '\r' ? length - 1 : length;
    too_long = bytes > kLongestInputLine;
    if (too_long) line.clear();
    else line.assign(text, length);
    return true;
  }

  std::string buffer_;
  std::size_t at_ = 0;        // the next line's first byte
  std::size_t searched_ = 0;  // no LF from at_ to here
  bool ended_ = false;
  bool dropping_ = false;     // in a line too long to keep
  std::vector<char> piece_;
};

// The callsigns of the command line in order; where "-" stands (the first
// time), those of standard input, one per line, LF or CR LF ended, read as
// they are needed. Lines holding only blanks and TABs are skipped. A line
// longer than kLongestInputLine gives no callsign: Next sets
// `too_long_line` to its line number (counted from 1) instead, and 0 for
// every callsign.
class CallsignFeed {
 public:
  explicit CallsignFeed(const std::vector<std::string>& operands) : operands_(operands) {}

  bool Next(std::string& call, std::uint64_t& too_long_line) {
    too_long_line = 0;
    while (next_ < operands_.size()) {
      if (reading_stdin_) {
        if (NextStdinLine(call, too_long_line)) return true;
        reading_stdin_ = false;
        ++next_;
      } else if (operands_[next_] == "-") {
        if (stdin_read_) {
          ++next_;
        } else {
          stdin_read_ = reading_stdin_ = true;
        }
      } else {
        call = operands_[next_++];
        return true;
      }
    }
    return false;
  }

 private:
  bool NextStdinLine(std::string& call, std::uint64_t& too_long_line) {
    bool too_long = false;
    while (stdin_lines_.Next(call, too_long)) {
      ++stdin_line_;
      if (too_long) {
        too_long_line = stdin_line_;
        return true;
      }
      if (!call.empty() && call.back() == '\r') call.pop_back();
      if (call.find_first_not_of(" \t") != std::string::npos) return true;
    }
    return false;
  }

  const std::vector<std::string>& operands_;
  StdinLines stdin_lines_;
  std::size_t next_ = 0;
  std::uint64_t stdin_line_ = 0;
  bool stdin_read_ = false;
  bool reading_stdin_ = false;
};

bool Inferred(const RouteRecords& records) {
  return records.status == KORVA_OK && records.answer.inferred != 0;
}

void PrintJson(const std::string& call, const Answer& answer, Outcome outcome,
               const LookupOptions& options, const RouteRecords& records,
               AnswerOutput& output) {
  std::vector<std::string> lines = AnswerLines(answer.text);
  bool is_answer = outcome == Outcome::kFound || outcome == Outcome::kNotFound;
  std::string title = "null";
  std::string message = "null";
  std::vector<std::string> route_lines;
  if (is_answer) {
    if (!lines.empty()) title = JsonString(lines[0]);
    route_lines.assign(lines.begin() + (lines.empty() ? 0 : 1), lines.end());
  } else {
    message = JsonString(lines.empty() ? std::string() : lines[0]);
  }
  std::string out = "{\"callsign\":" + JsonString(call);
  if (options.base_call)
    out += ",\"base_call\":" + (Inferred(records) ? JsonString(records.answer.callsign)
                                                  : std::string("null"));
  out += ",\"result\":" + std::to_string(answer.result) +
                    ",\"outcome\":" + JsonString(OutcomeName(outcome)) +
                    ",\"title\":" + title +
                    ",\"lines\":" + JsonStringArray(route_lines) +
                    ",\"routes\":" + RoutesJson(records, !options.date.empty()) +
                    ",\"message\":" + message + "}\n";
  output.Write(out);
}

// The answer's route lines in the order of the records for the date,
// those not valid on it marked. Unchanged when the lines and the records
// do not pair up (a damaged file's line holding a line end).
std::vector<std::string> LinesForDate(const std::vector<std::string>& lines,
                                      const RouteRecords& records, const std::string& date) {
  if (records.status != KORVA_OK || lines.size() < 2) return lines;
  const korva_routes_answer& found = records.answer;
  const std::string mark = "  [not valid on " + date + "]";
  std::vector<std::string> ordered(1, lines[0]);
  if (found.count == 1) {
    for (std::size_t i = 1; i < lines.size(); ++i)
      ordered.push_back(lines[i] + (found.routes[0].valid ? "" : mark));
    return ordered;
  }
  if (found.count != lines.size() - 1) return lines;
  for (std::size_t i = 0; i < found.count; ++i) {
    const korva_route& route = found.routes[i];
    ordered.push_back(lines[static_cast<std::size_t>(route.number)] + (route.valid ? "" : mark));
  }
  return ordered;
}

void PrintText(const std::string& call, const Answer& answer, Outcome outcome,
               const LookupOptions& options, const RouteRecords& records, bool first,
               AnswerOutput& output) {
  static std::string out;
  out.assign(first ? "" : "\n");
  if (Inferred(records))
    out += "(no entry for " + LookedUpCallsign(call) + ": answered for its base call " +
           records.answer.callsign + ")\n";
  if (options.date.empty() || outcome != Outcome::kFound) {
    AppendPrintedLines(answer.text, out);
  } else {
    for (const std::string& line : LinesForDate(AnswerLines(answer.text), records, options.date))
      out += line + "\n";
  }
  output.Write(out);
}

// A message on standard error, after the answers printed before it.
void Say(AnswerOutput& output, const std::string& text) {
  output.BeforeMessage();
  std::fprintf(stderr, "korva lookup: %s\n", text.c_str());
}

// Through the exports: when the pair was replaced since the last answer,
// the answers kept so far go, and the user is told once the run has
// answered anything.
void ForgetReplacedAnswers(const std::string& call, std::size_t number, AnswerSource& source,
                           BoundedCache& answers, std::uint64_t& replacements,
                           AnswerOutput& output) {
  if (source.replacements == replacements) return;
  replacements = source.replacements;
  answers.Clear();
  if (number > 1)
    Say(output, "warning: the data files were replaced during the run; the answers from "
                "callsign " + std::to_string(number) + " (" + call +
                ") on come from the new files");
}

// The answer for `call`, into `answer`: the one already given in this
// run, or a new lookup. Through the exports, a repeat is answered again
// only while the pair is the one that gave it.
void AnswerFor(const std::string& call, std::size_t number, const LookupOptions& options,
               const std::string& directory, AnswerSource& source, BoundedCache& answers,
               std::uint64_t& replacements, bool& warned, AnswerOutput& output,
               Answer& answer) {
  CachedValue known;
  NotePublish(source);
  ForgetReplacedAnswers(call, number, source, answers, replacements, output);
  if (answers.Find(call, known)) {
    answer.result = known.number;
    answer.text.assign(known.text.data(), known.text.size());
    return;
  }
  LookUp(source, call, options.full, answer);
  ForgetReplacedAnswers(call, number, source, answers, replacements, output);
  const std::string warning = warned ? "" : DamagedAnswerWarning(answer, call, directory);
  if (!warning.empty()) {
    Say(output, "warning: " + warning);
    warned = true;
  }
  answers.Insert(call, answer.result, answer.text);
}

// Every callsign in turn, printed as the options say; the exit status.
// `directory` is named in the warning about a damaged answer.
int LookUpAll(CallsignFeed& calls, const LookupOptions& options,
              const std::string& directory, AnswerSource& source) {
  if (options.raw) UseBinaryStdout();
  AnswerOutput output(options.line_buffered);
  bool any_error = false;
  bool any_missing = false;
  bool any_printed = false;
  bool warned = false;
  BoundedCache answers(kRunCacheBytes);
  std::uint64_t replacements = source.replacements;
  std::string call;
  Answer answer;
  RouteRecords records;
  std::uint64_t too_long_line = 0;
  for (std::size_t number = 1; calls.Next(call, too_long_line); ++number) {
    // Said and skipped, as an empty callsign is: the lines after it are
    // still answered, and the run ends with status 2.
    if (too_long_line != 0) {
      any_error = true;
      --number;
      Say(output, "standard input line " + std::to_string(too_long_line) +
                      ": longer than " + std::to_string(kLongestInputLine) +
                      " bytes, not a callsign; skipped");
      continue;
    }
    AnswerFor(call, number, options, directory, source, answers, replacements, warned, output,
              answer);
    Outcome outcome = OutcomeOf(answer);
    if (options.NeedsRoutes() &&
        (outcome == Outcome::kFound || outcome == Outcome::kNotFound)) {
      RoutesOf(source, call, options.date, options.base_call, records);
      // The routes of the base call come with its answer.
      if (Inferred(records)) {
        AnswerFor(records.answer.callsign, number, options, directory, source, answers,
                  replacements, warned, output, answer);
        outcome = OutcomeOf(answer);
      }
    } else {
      records.status = KORVA_NOCATALOGUE;
    }
    if (options.json) {
      PrintJson(call, answer, outcome, options, records, output);
    } else if (options.raw) {
      output.Write(answer.text);
    } else if (outcome == Outcome::kFound || outcome == Outcome::kNotFound) {
      PrintText(call, answer, outcome, options, records, !any_printed, output);
      any_printed = true;
    }
    if (outcome == Outcome::kNotFound) any_missing = true;
    if (outcome == Outcome::kNoCallsign) {
      any_error = true;
      Say(output, "argument " + std::to_string(number) + ": empty callsign");
    } else if (outcome == Outcome::kNoDatabase ||
               outcome == Outcome::kBadOverlay) {
      // The same for every further callsign: say it once and stop.
      std::vector<std::string> lines = AnswerLines(answer.text);
      Say(output, lines.empty() ? "" : ShownPath(lines[0]));
      return kExitDataError;
    }
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return StdoutWriteFailed("lookup");
  if (any_error) return kExitDataError;
  return any_missing ? kExitNotFound : kExitOk;
}

}  // namespace

int RunLookup(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {
      {"full", 0, false}, {"dir", 'd', true}, {"json", 0, false},
      {"raw", 0, false},  {"exports", 0, false}, {"line-buffered", 0, false},
      {"date", 0, true},  {"base-call", 0, false}, {"help", 'h', false}};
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
  options.date = parsed.Has("date") ? parsed.Value("date") : std::string();
  options.base_call = parsed.Has("base-call");
  if (parsed.Has("date") && !IsIsoDate(options.date))
    return UsageError("lookup", "--date " + options.date +
                                    ": not a day written YYYY-MM-DD (as 2009-05-23)");
  if (options.raw && (parsed.Has("date") || options.base_call))
    return UsageError("lookup", "--raw gives the library's bytes as they are: it excludes "
                                "--date and --base-call");
  if (parsed.operands.empty())
    return UsageError("lookup", "no callsign given (use - to read them from stdin)");

  bool reads_stdin = false;
  for (const std::string& operand : parsed.operands) reads_stdin = reads_stdin || operand == "-";
  options.line_buffered = parsed.Has("line-buffered") || StdoutIsTerminal() ||
                          (reads_stdin && StdinMayWaitOnAnswers());

  std::string directory;
  if (!ChooseDataDirectory(parsed.Has("dir"), AbsoluteUserPath(parsed.Value("dir")), directory,
                           error))
    return DataError("lookup", error);
  AnswerSource source;
  if (!OpenAnswerSource(directory, true, parsed.Has("exports"), source, error))
    return DataError("lookup", error);
  CallsignFeed calls(parsed.operands);
  const int status = LookUpAll(calls, options, directory, source);
  CloseAnswerSource(source);
  return status;
}

}  // namespace tool
}  // namespace korva
