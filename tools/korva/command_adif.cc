// korva adif: sets QSL_VIA in an ADIF log from the list's brief answers.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/korva/adif_log.h"
#include "tools/korva/adif_route.h"
#include "tools/korva/atomic_file.h"
#include "tools/korva/command_line.h"
#include "tools/korva/console.h"
#include "tools/korva/library_answer.h"
#include "tools/korva/library_host.h"
#include "tools/korva/progress_meter.h"
#include "tools/korva/tool_commands.h"
#include "tools/korva/user_paths.h"

namespace korva {
namespace tool {
namespace {

const char kAdifHelp[] =
    "Usage: korva adif [--dir DIR] IN.adi [-o OUT.adi | --in-place]\n"
    "\n"
    "Reads an ADIF log and, for every QSO whose CALL has a route in the\n"
    "QSL-manager list, sets its QSL_VIA field to the route: the first route\n"
    "line of the brief answer (as KvFindMgr gives it), blanks trimmed; lines\n"
    "\" CALL is NOT via X.\" are passed over. An existing QSL_VIA is replaced;\n"
    "a QSO without one gets <QSL_VIA:n>ROUTE in front of its <EOR>. QSOs\n"
    "without a route, the header and every other byte stay exactly as they\n"
    "were. Field names are matched in any letter case.\n"
    "\n"
    "  -o, --output OUT   write the log to OUT (replaced by rename) instead\n"
    "                     of standard output; OUT may not be IN\n"
    "  --in-place         replace IN itself, atomically (temporary file and\n"
    "                     rename)\n"
    "  --dir DIR          the data directory (default: korva's own)\n"
    "  -h, --help         this text\n"
    "\n"
    "IN may be - for standard input. How many QSOs got a route is reported\n"
    "on standard error. Exit status: 0 done, 2 usage error, unreadable or\n"
    "malformed log, no usable data directory, or the output not written.\n";

// The route of each record, looked up once per distinct callsign.
bool RoutesOfRecords(const KorvaExports& korva, const std::string& name,
                     const std::string& bytes, const AdifLog& log,
                     std::size_t capacity, std::vector<std::string>& via,
                     std::size_t& with_route, std::string& error) {
  // Keyed by the CALL data exactly as written, so "w1aw" and "W1AW" are looked up separately. A
  // callsign without a route is kept with an empty string, which spares a second lookup.
  std::map<std::string, std::string> route_of_call;
  ProgressMeter progress("korva adif: " + name, "QSOs",
                         static_cast<std::int64_t>(log.records.size()));
  // One entry per record, in record order, as SetQslVia expects. An empty entry means the record
  // is left alone, so the skips below need no further action.
  via.assign(log.records.size(), std::string());
  with_route = 0;
  for (std::size_t i = 0; i < log.records.size(); ++i) {
    progress.Update(static_cast<std::int64_t>(i));
    const AdifRecord& record = log.records[i];
    const AdifField* call = FindField(record, "CALL");
    if (!record.terminated || !call) continue;
    std::string callsign = FieldData(bytes, *call);
    // A CALL of blanks alone is passed over without asking the library.
    if (callsign.find_first_not_of(' ') == std::string::npos) continue;
    auto cached = route_of_call.find(callsign);
    if (cached == route_of_call.end()) {
      Answer answer = LookUp(korva, callsign, false, capacity);
      Outcome outcome = OutcomeOf(answer);
      // These outcomes concern the data files and not this callsign, so further lookups would be
      // pointless. The whole run fails, and as the caller writes only after a true result, no
      // partly filled log comes out.
      if (outcome == Outcome::kNoDatabase || outcome == Outcome::kBadOverlay) {
        std::vector<std::string> lines = AnswerLines(answer.text);
        error = lines.empty() ? std::string("lookup failed") : lines[0];
        return false;
      }
      std::string route;
      // The returned bool can be ignored: on false the route stays empty, which is the value to
      // keep for a callsign without a usable route.
      if (outcome == Outcome::kFound) QslViaFromAnswer(answer.text, route);
      cached = route_of_call.emplace(callsign, route).first;
    }
    via[i] = cached->second;
    // Counts records, not callsigns: three QSOs with one station that has a route add three.
    if (!via[i].empty()) ++with_route;
  }
  progress.Finish();
  return true;
}

}  // namespace

// Checks the arguments, reads and parses the whole log, looks up the routes and builds the new log
// in memory before any output is opened. A failure up to that point therefore leaves the files as
// they were.
int RunAdif(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {{"output", 'o', true},
                                                 {"in-place", 0, false},
                                                 {"dir", 'd', true},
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
  // SameFile also catches a second path or a link to the input, which comparing the two path texts
  // would miss. Standard input and output have no path to compare.
  if (!in_place && output != "-" && input != "-" && SameFile(input, output))
    return UsageError("adif", output + ": is the input log; use --in-place to replace it");

  std::string bytes;
  if (!ReadWholeFile(input, bytes, error)) return DataError("adif", error);
  // Messages show the path as the user typed it, not the absolute form used for reading.
  const std::string name = input == "-" ? "(standard input)" : parsed.operands[0];
  AdifLog log;
  if (!ParseAdif(bytes, log, error)) return DataError("adif", name + ": " + error);
  for (const AdifRecord& record : log.records)
    if (!record.terminated)
      std::fprintf(stderr, "korva adif: %s: line %zu: record has no <EOR>; left unchanged\n",
                   name.c_str(), record.line);

  std::string directory = ProgramDirectory();
  if (parsed.Has("dir")) directory = AbsoluteUserPath(parsed.Value("dir"));
  // From here on one value says where the log goes: the input path for --in-place, the output
  // path, or "-" for standard output.
  const std::string target = in_place ? input : output;
  // Without this, a mistyped output path could put a log in the place of a file the lookups read.
  // It has to come after the directory is settled.
  if (target != "-" && IsDataFileInUse(target, directory))
    return UsageError("adif", (in_place ? parsed.operands[0] : parsed.Value("output")) +
                                  ": is a data file of the list in use; the log "
                                  "cannot be written there");

  const KorvaExports* korva = LoadKorva(error);
  if (!korva) return DataError("adif", error);
  // Only an explicit --dir is handed to the library; otherwise it uses its own default directory.
  if (parsed.Has("dir")) korva->KvSetPath(directory.c_str());
  std::vector<std::string> via;
  std::size_t with_route = 0;
  if (!RoutesOfRecords(*korva, name, bytes, log, AnswerCapacity(directory), via,
                       with_route, error))
    return DataError("adif", error + " (nothing written)");

  // Works from the offsets in log, which hold only for these same bytes, so bytes must not change
  // between ParseAdif and this call.
  std::string rewritten = SetQslVia(bytes, log, via);
  if (target == "-") {
    // Text mode on Windows would turn each LF into CR LF and so change bytes the log must keep.
    UseBinaryStdout();
    // fwrite may only fill the buffer, so a full disk can show up as late as the flush. Both
    // results are needed to know that the log went out.
    if (std::fwrite(rewritten.data(), 1, rewritten.size(), stdout) != rewritten.size() ||
        std::fflush(stdout) != 0)
      return DataError("adif", "standard output: write failed");
  } else if (!ReplaceFile(target, rewritten, error)) {
    return DataError("adif", error);
  }
  // The total counts all records, those without an <EOR> included, so it can be higher than the
  // number that could have received a route.
  std::fprintf(stderr, "korva adif: %s: %zu of %zu QSOs got a route\n",
               name.c_str(), with_route, log.records.size());
  return kExitOk;
}

}  // namespace tool
}  // namespace korva
