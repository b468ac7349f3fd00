// SPDX-License-Identifier: MIT
// korva adif: sets QSL_VIA in an ADIF log from the list's brief answers.
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "tools/korva/support/atomic_file.h"
#include "tools/korva/support/adif_log.h"
#include "tools/korva/support/adif_route.h"
#include "tools/korva/support/bounded_cache.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/data_directory.h"
#include "tools/korva/support/library_answer.h"
#include "tools/binding/library_binding.h"
#include "tools/korva/support/progress_meter.h"
#include "tools/korva/commands/tool_commands.h"
#include "tools/korva/support/user_paths.h"

namespace korva {
namespace tool {
namespace {

const char kAdifHelp[] =
    "Usage: korva adif [--dir DIR] [--calls-only] [--exports] IN.adi\n"
    "                  [-o OUT.adi | --in-place]\n"
    "\n"
    "Reads an ADIF log and, for every QSO whose CALL has a route in the\n"
    "QSL-manager list, sets its QSL_VIA field to the route: the first route\n"
    "line of the brief answer (as KvFindMgr gives it), blanks trimmed; lines\n"
    "\" CALL is NOT via X.\" are passed over. An existing QSL_VIA is replaced;\n"
    "a QSO without one gets <QSL_VIA:n>ROUTE in front of its <EOR>. QSOs\n"
    "without a route, the header and every other byte stay exactly as they\n"
    "were. A QSO with more than one QSL_VIA gets the route in each. Field\n"
    "names are matched in any letter case.\n"
    "\n"
    "  -o, --output OUT   write the log to OUT instead of standard output;\n"
    "                     OUT may not be IN\n"
    "  --in-place         replace IN itself\n"
    "  --calls-only       set QSL_VIA only where the route is a manager's\n"
    "                     callsign (\"W3HNK\", or \"via W3HNK\" written as\n"
    "                     W3HNK); QSOs with a text route (\"LoTW only\",\n"
    "                     \"Home Call\") stay as they were\n"
    "  --dir DIR          the data directory (default: the first place of\n"
    "                     the search korva find shows that holds a list)\n"
    "  --exports          look up through the five exports as a logging\n"
    "                     program does, instead of one open list (the same\n"
    "                     routes, each lookup reading both files again)\n"
    "  -h, --help         this text\n"
    "\n"
    "The routes all come from one snapshot of the data files: the list is\n"
    "opened once, so a list published into the directory while korva runs\n"
    "(korva pack replacing the files) is not mixed in. Each distinct CALL is\n"
    "looked up once (in a log of more than a hundred thousand different\n"
    "CALLs, one may be looked up again). With --exports the files are read\n"
    "at every lookup, as a logging program reads them; when they are\n"
    "replaced during the run, the log is looked up again from its first QSO\n"
    "in the new files (a few times at most), so that its routes never come\n"
    "from two lists.\n"
    "\n"
    "OUT and IN are replaced safely: the new log is written beside the old\n"
    "one under a name no one can guess, flushed to disk and renamed over it,\n"
    "so a reader or a power cut sees the old log or the new one, never part\n"
    "of one; the temporary file a killed run leaves (named with the host and\n"
    "process id) is removed by the next run on that file. A symbolic link\n"
    "stays a link and the file it points to is replaced; permission bits,\n"
    "owner and group are kept where the system allows (a warning says when\n"
    "not); a file with more than one name (hard links) is refused, since\n"
    "replacing it would part it from the others.\n"
    "\n"
    "IN may be - for standard input. How many QSOs got a route is reported\n"
    "on standard error. Exit status: 0 done, 2 usage error, unreadable or\n"
    "malformed log, no usable data directory, or the output not written.\n";

// The routes of a log's records: the distinct texts, and for each record
// the number of its text (0: no route, the record stays as it was).
struct LogRoutes {
  std::vector<std::string> texts{std::string()};
  std::vector<std::uint32_t> of_record;
  std::size_t with_route = 0;
};

// Finds a route text among the texts kept so far, by an open-addressed
// table of their numbers: no node or key copy per text, only the text
// itself kept, once.
class TextNumbers {
 public:
  explicit TextNumbers(std::vector<std::string>& texts) : texts_(texts) {}

  // The number of `text` in the texts, added at their end when new.
  std::uint32_t NumberOf(const std::string& text) {
    if (2 * texts_.size() >= slots_.size()) Grow();
    std::size_t slot = Hash(text) & (slots_.size() - 1);
    for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1))
      if (texts_[slots_[slot]] == text) return slots_[slot];
    const std::uint32_t number = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(text);
    slots_[slot] = number;
    return number;
  }

 private:
  static std::size_t Hash(const std::string& text) { return std::hash<std::string>()(text); }

  // Twice the slots, every text but number 0 (no route) placed again.
  void Grow() {
    std::vector<std::uint32_t> slots(slots_.empty() ? 1024 : 2 * slots_.size(), 0);
    for (std::uint32_t number = 1; number < texts_.size(); ++number) {
      std::size_t slot = Hash(texts_[number]) & (slots.size() - 1);
      while (slots[slot] != 0) slot = (slot + 1) & (slots.size() - 1);
      slots[slot] = number;
    }
    slots_.swap(slots);
  }

  std::vector<std::string>& texts_;
  std::vector<std::uint32_t> slots_;  // 0: free, else a text's number
};

enum class Routed { kDone, kFailed, kReplaced };

// The route of each record, looked up once per distinct callsign. With
// `calls_only`, only a route that names a manager's callsign counts.
// kReplaced: the lookups go through the exports and the publisher
// replaced the data files after the first, so that the routes found so far
// may be of another list than the ones to come.
Routed RoutesOfRecords(AnswerSource& source, const std::string& name,
                       const std::string& bytes, const AdifIndex& index,
                       const std::string& directory, bool calls_only, bool& warned,
                       LogRoutes& routes, std::string& error) {
  const std::size_t record_count = index.records.size();
  BoundedCache route_of_call(kRunCacheBytes);
  TextNumbers number_of_text(routes.texts);
  std::uint64_t replacements = source.replacements;
  bool looked_up = false;
  ProgressMeter progress("korva adif: " + name, "QSOs",
                         static_cast<std::int64_t>(record_count));
  routes.of_record.reserve(record_count);
  std::string callsign, route;
  Answer answer;
  for (const IndexedRecord& record : index.records) {
    progress.Tick(static_cast<std::int64_t>(routes.of_record.size()));
    routes.of_record.push_back(0);
    if (!record.terminated || !record.has_call) continue;
    callsign.assign(bytes, record.call_start, record.call_length);
    if (callsign.find_first_not_of(' ') == std::string::npos) continue;
    CachedValue cached;
    if (!route_of_call.Find(callsign, cached)) {
      LookUp(source, callsign, false, answer);
      Outcome outcome = OutcomeOf(answer);
      if (outcome == Outcome::kNoDatabase || outcome == Outcome::kBadOverlay) {
        std::vector<std::string> lines = AnswerLines(answer.text);
        error = lines.empty() ? std::string("lookup failed") : ShownPath(lines[0]);
        return Routed::kFailed;
      }
      if (source.replacements != replacements) {
        if (looked_up) return Routed::kReplaced;
        replacements = source.replacements;  // nothing known of the old pair yet
      }
      looked_up = true;
      const std::string warning = warned ? "" : DamagedAnswerWarning(answer, callsign, directory);
      if (!warning.empty()) {
        std::fprintf(stderr, "korva adif: warning: %s\n", warning.c_str());
        warned = true;
      }
      route.clear();
      if (outcome == Outcome::kFound) QslViaFromAnswer(answer.text, route);
      if (calls_only && !route.empty() && !ManagerCallsignOfRoute(route, route))
        route.clear();
      std::uint32_t number = 0;
      if (!route.empty()) number = number_of_text.NumberOf(route);
      route_of_call.Insert(callsign, static_cast<std::int32_t>(number), std::string_view());
      cached.number = static_cast<std::int32_t>(number);
    }
    const std::uint32_t number = static_cast<std::uint32_t>(cached.number);
    routes.of_record.back() = number;
    if (number != 0) ++routes.with_route;
  }
  progress.Finish();
  return Routed::kDone;
}

// The routes of every record from one pair of data files: through the
// exports, a pass during which the publisher replaced the pair is made
// again from the start, a few times at most.
bool RoutesFromOnePair(AnswerSource& source, const std::string& name, const std::string& bytes,
                       const AdifIndex& index, const std::string& directory,
                       bool calls_only, LogRoutes& routes, std::string& error) {
  const int kMostPasses = 4;
  bool warned = false;
  for (int pass = 1;; ++pass) {
    routes = LogRoutes();
    const Routed routed = RoutesOfRecords(source, name, bytes, index, directory, calls_only,
                                          warned, routes, error);
    if (routed != Routed::kReplaced) return routed == Routed::kDone;
    if (pass == kMostPasses) {
      error = "the data files were replaced during each of " + std::to_string(kMostPasses) +
              " passes over the log; try again when the publisher is done";
      return false;
    }
    std::fprintf(stderr,
                 "korva adif: the data files were replaced during the lookups; "
                 "looking the log up again in the new ones\n");
  }
}

}  // namespace

int RunAdif(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {{"output", 'o', true},
                                                 {"in-place", 0, false},
                                                 {"dir", 'd', true},
                                                 {"calls-only", 0, false},
                                                 {"exports", 0, false},
                                                 {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("adif", error);
  if (parsed.Has("help")) return PrintHelp(kAdifHelp);
  if (parsed.operands.size() != 1)
    return UsageError("adif", parsed.operands.empty()
                                  ? "no input log given"
                                  : "only one input log can be given");
  // Every path as the user's shell means it: the first lookup makes the
  // data directory current.
  const std::string input = AbsoluteUserPath(parsed.operands[0]);
  const bool in_place = parsed.Has("in-place");
  const std::string output =
      parsed.Has("output") ? AbsoluteUserPath(parsed.Value("output")) : "-";
  if (in_place && parsed.Has("output"))
    return UsageError("adif", "--in-place and --output exclude each other");
  if (in_place && input == "-")
    return UsageError("adif", "--in-place needs a file, not standard input");
  if (!in_place && output != "-" && input != "-" && SameFile(input, output))
    return UsageError("adif", output + ": is the input log; use --in-place to replace it");

  std::string bytes;
  if (!ReadWholeFile(input, bytes, error)) return DataError("adif", error);
  const std::string name = input == "-" ? "(standard input)" : parsed.operands[0];
  AdifIndex index;
  std::vector<std::size_t> unterminated;
  if (!IndexAdif(bytes, index, unterminated, error))
    return DataError("adif", name + ": " + error);
  const std::size_t record_count = index.records.size();
  for (std::size_t line : unterminated)
    std::fprintf(stderr, "korva adif: %s: line %zu: record has no <EOR>; left unchanged\n",
                 name.c_str(), line);

  std::string directory;
  if (!ChooseDataDirectory(parsed.Has("dir"), AbsoluteUserPath(parsed.Value("dir")), directory,
                           error))
    return DataError("adif", error + "\nNothing written.");
  const std::string target = in_place ? input : output;
  if (target != "-" && IsDataFileInUse(target, directory))
    return UsageError("adif", (in_place ? parsed.operands[0] : parsed.Value("output")) +
                                  ": is a data file of the list in use; the log "
                                  "cannot be written there");

  AnswerSource source;
  if (!OpenAnswerSource(directory, true, parsed.Has("exports"), source, error))
    return DataError("adif", error + " (nothing written)");
  LogRoutes routes;
  const bool routed = RoutesFromOnePair(source, name, bytes, index, directory,
                                        parsed.Has("calls-only"), routes, error);
  CloseAnswerSource(source);
  if (!routed) return DataError("adif", error + " (nothing written)");

  if (target == "-") {
    UseBinaryStdout();
    ByteSink to_stdout = [](const char* data, std::size_t size) {
      return std::fwrite(data, 1, size, stdout) == size;
    };
    if (!WriteWithQslVia(bytes, index, routes.texts, routes.of_record, to_stdout) ||
        std::fflush(stdout) != 0)
      return StdoutWriteFailed("adif");
  } else {
    FileWriter write = [&](const ByteSink& sink) {
      return WriteWithQslVia(bytes, index, routes.texts, routes.of_record, sink);
    };
    std::string warning;
    if (!Files().ReplaceUserFile(target, write, error, warning)) return DataError("adif", error);
    if (!warning.empty()) std::fprintf(stderr, "korva adif: warning: %s\n", warning.c_str());
  }
  std::fprintf(stderr, "korva adif: %s: %zu of %zu QSOs got a route\n",
               name.c_str(), routes.with_route, record_count);
  return kExitOk;
}

}  // namespace tool
}  // namespace korva
