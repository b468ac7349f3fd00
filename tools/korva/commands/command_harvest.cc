// SPDX-License-Identifier: MIT
// korva harvest: a route list from the QSL_VIA fields of ADIF logs and the
// comments of DX-cluster spots, alone or merged into a base list.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/catalogue_grammar.h"
#include "examine/pair_reading.h"
#include "pack/list_rules.h"
#include "pack/list_unpacker.h"
#include "pack/overlay_builder.h"
#include "pack/packed_files.h"
#include "pack/route_list.h"
#include "pack/route_table.h"
#include "platform/file_system.h"
#include "tools/korva/commands/tool_commands.h"
#include "tools/korva/support/atomic_file.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/harvest_inputs.h"
#include "tools/korva/support/harvest_routes.h"
#include "tools/korva/support/harvest_table.h"
#include "tools/korva/support/line_diff.h"
#include "tools/korva/support/list_merge.h"
#include "tools/korva/support/progress_meter.h"
#include "tools/korva/support/user_paths.h"

namespace korva {
namespace tool {
namespace {

const char kHarvestHelp[] =
    "Usage: korva harvest LOG.adi... [--spots FILE...] -o LIST\n"
    "                     [--issue N] [--label TEXT] [--min-count N]\n"
    "                     [--base LIST|DIR] [--diff]\n"
    "\n"
    "Makes a route list for korva pack from what stations report: the\n"
    "QSL_VIA fields of ADIF logs (with CALL and QSO_DATE; a QSL received,\n"
    "QSL_RCVD Y or a QSLRDATE, not electronically, counts as confirmed) and\n"
    "the comments of DX-cluster spot lines (\"QSL via X\", \"via X\", \"QSL: X\",\n"
    "\"mgr X\" and the other forms of docs/harvest.md). Every route line\n"
    "follows a comment with its evidence: '# 14 QSOs, 3 logs, 2019-03-02..\n"
    "2024-11-20'. A station with several managers gets the one seen last\n"
    "first; when the managers' periods follow one another, each is a dated\n"
    "route ('[from 2009-05-23]', '[2001-01-01..2009-05-22]'), else the others\n"
    "are '# also via' comments. Managers must be callsigns; nothing is\n"
    "guessed. Callsigns the packer refuses and managers that are the station\n"
    "itself are reported and counted, never written.\n"
    "\n"
    "  -o, --output LIST   write the route list to LIST (replaced safely; - for\n"
    "                      standard output)\n"
    "  --spots FILE...     the files after it, up to the next option, are\n"
    "                      DX-cluster spot lines (- for standard input)\n"
    "  --issue N           the list's issue (default 1, or the base's + 1)\n"
    "  --label TEXT        the list's label (default 'harvest', or the base's)\n"
    "  --min-count N       keep only routes seen N times or more (QSOs and\n"
    "                      spots; default 1)\n"
    "  --base LIST|DIR     merge into this route list or published data\n"
    "                      directory and write the base with the harvest in\n"
    "  --diff              print the changes to the base as a unified diff of\n"
    "                      list lines on standard output (with --base; -o may\n"
    "                      then be left out)\n"
    "  -h, --help          this text\n"
    "\n"
    "Inputs are read as streams, in one pass each. A record, a field or a\n"
    "line that cannot be read is named by file and line on standard error,\n"
    "skipped and counted; a log that cannot be opened or read, or holds no\n"
    "ADIF tag, stops the run with nothing written. The summary goes to\n"
    "standard error.\n"
    "\n"
    "Exit status: 0 done, 2 usage error, an input that cannot be read\n"
    "(nothing written), or input skipped as malformed (the list is written).\n";

// Words after "--spots", up to the next option, are spot files.
void SplitSpotFiles(const std::vector<std::string>& args, std::vector<std::string>& rest,
                    std::vector<std::string>& spots) {
  // Sorts the words before ParseArgs sees them, because --spots takes any number of files and is
  // not among the options RunHarvest declares. For "a.adi --spots s1 s2 -o out", spots gets s1 and
  // s2, and rest gets a.adi, -o and out.
  bool in_spots = false, after_dashes = false;
  for (const std::string& arg : args) {
    if (!after_dashes && arg == "--") after_dashes = true;
    if (!after_dashes && arg == "--spots") {
      in_spots = true;
      continue;
    }
    // A word shorter than eight characters simply compares unequal here. The joined form opens the
    // list as the separate one does, so "--spots=s1 s2" names two files.
    if (!after_dashes && arg.compare(0, 8, "--spots=") == 0) {
      spots.push_back(arg.substr(8));
      in_spots = true;
      continue;
    }
    // An option closes the list and then falls through to rest. A lone "-" is one character long,
    // so it does not close the list and can stand for standard input among the spot files.
    if (!after_dashes && arg.size() > 1 && arg[0] == '-') in_spots = false;
    if (in_spots) {
      spots.push_back(arg);
    } else {
      rest.push_back(arg);
    }
  }
}

// Accepts decimal digits only, so an empty text, a sign or a space is refused. Ten digits at most
// keep the value within long long before it is compared: "4294967296" passes the digit test and is
// then refused by a limit of 4294967295. number is already overwritten when that last test fails,
// so callers must not use it after false.
bool WholeNumber(const std::string& text, long long most, long long& number) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  number = std::atoll(text.c_str());
  return number <= most;
}

// The base's text: a route list, or the list unpacked from a data directory.
bool ReadBase(const std::string& path, const std::string& name, std::string& text,
              std::string& error) {
  // The separator is added only to probe for a catalogue inside the path. When none is there, the
  // path as given is read as a list file, so a base needs no option to say which kind it is.
  std::string dir = path;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  if (Files().SizeOfFile(dir + kCatalogueName) < 0) return ReadWholeFile(path, text, error);
  // The unpacking reads from the open pair, so ClosePair has to wait until the list is complete.
  inspect::ReadablePair pair;
  if (inspect::OpenPairToRead(dir, pair) != inspect::PairReading::kOpened) {
    error = name + ": no data directory a lookup could answer from (korva check says why)";
    return false;
  }
  pack::RouteTable list;
  pack::UnpackReport report;
  pack::UnpackRouteList(pair.overlay, pair.buffers, pair.catalogue.values, pair.entries, list,
                        report);
  inspect::ClosePair(pair);
  // What could not be unpacked is only warned about. The run goes on with a base that lacks those
  // parts, so they will be missing from the merged list too.
  for (const std::string& loss : report.losses)
    std::fprintf(stderr, "korva harvest: %s: not in the base list: %s\n", name.c_str(),
                 loss.c_str());
  // Written out as list text so that the merge works on lines in both cases, whether the base was
  // a list or a data directory.
  text = pack::FormatRouteList(list);
  return true;
}

// Whether `text` packs: parsed and built in memory as korva pack would,
// nothing written; `errors` gets the packer's messages.
bool ListPacks(const std::string& text, const std::string& source,
               std::vector<std::string>& errors) {
  pack::RouteTable table;
  // The parser gets a copy, as the caller still needs its text to write out afterwards.
  bool packs = pack::ParseRouteTable(std::string(text), source, table, errors);
  // Building starts only from a table that parsed. The table is moved into the builder and must
  // not be used after it; the built files are dropped when this block ends, since only success or
  // failure is wanted.
  if (packs) {
    pack::PackedFiles files;
    packs = pack::BuildDataFiles(std::move(table), source, files, errors);
  }
  return packs;
}

// Writes the heading lines and then, for each station, an empty line and the lines StationLines
// gives. With no stations the text is the heading alone. Every line ends in a line break, the last
// one too.
std::string HarvestListText(std::int32_t issue, const std::string& label,
                            const std::vector<HarvestedStation>& stations) {
  std::string text = "# Route list made by korva harvest\nissue: " + std::to_string(issue) +
                     "\nlabel: " + label + "\n";
  for (const HarvestedStation& station : stations) {
    text += "\n";
    for (const std::string& line : StationLines(station)) {
      text += line;
      text += '\n';
    }
  }
  return text;
}

// "1 log", "3 logs".
std::string Counted(long long count, const char* one, const char* many) {
  // Only exactly 1 takes the singular, so zero reads "0 logs".
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Goes to standard error, so that standard output carries nothing but the list or the diff when
// either is sent there.
void PrintSummary(std::size_t logs, std::size_t spot_files, const HarvestTally& t,
                  std::size_t stations, std::size_t routes, const DecisionCounts& d) {
  const long long n_logs = static_cast<long long>(logs),
                  n_spot_files = static_cast<long long>(spot_files);
  std::fprintf(stderr, "korva harvest: %s: %s, %lld with QSL_VIA; %s: %s, %s\n",
               Counted(n_logs, "log", "logs").c_str(), Counted(t.qsos, "QSO", "QSOs").c_str(),
               t.with_via, Counted(n_spot_files, "spot file", "spot files").c_str(),
               Counted(t.spot_lines, "line", "lines").c_str(),
               Counted(t.spots, "spot", "spots").c_str());
  std::fprintf(stderr,
               "korva harvest: %s, %s; %lld with dated routes, %lld with conflicting "
               "managers\n",
               Counted(static_cast<long long>(stations), "callsign", "callsigns").c_str(),
               Counted(static_cast<long long>(routes), "route", "routes").c_str(),
               static_cast<long long>(d.dated), static_cast<long long>(d.conflicts));
  std::fprintf(stderr,
               "korva harvest: skipped: %lld malformed, %s the packer refuses, %s equal to the "
               "station, %lld naming two managers, %lld naming no manager's callsign, %s below "
               "--min-count; %s\n",
               t.malformed, Counted(t.refused, "callsign", "callsigns").c_str(),
               Counted(t.self, "manager", "managers").c_str(), t.ambiguous, t.no_manager,
               Counted(static_cast<long long>(d.below_min_count), "route", "routes").c_str(),
               Counted(t.other_lines, "other line", "other lines").c_str());
}

}  // namespace

// Works in stages whose order matters: usage checks, reading every input into one table, deciding
// the routes, making the text alone or merged with the base, proving that it packs, and only then
// writing. Since nothing is written until the proof has passed, an earlier failure leaves the
// output file as it was.
int RunHarvest(const std::vector<std::string>& all_args) {
  static const std::vector<OptionSpec> kSpecs = {
      {"output", 'o', true}, {"issue", 0, true}, {"label", 0, true},  {"min-count", 0, true},
      {"base", 0, true},     {"diff", 0, false}, {"help", 'h', false}};
  std::vector<std::string> args, spot_names;
  SplitSpotFiles(all_args, args, spot_names);
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("harvest", error);
  if (parsed.Has("help")) return PrintHelp(kHarvestHelp);
  const std::vector<std::string>& log_names = parsed.operands;
  // Either kind of input is enough by itself, so spots alone can make a list.
  if (log_names.empty() && spot_names.empty())
    return UsageError("harvest", "no log or spot file given");
  const bool diff = parsed.Has("diff");
  if (diff && !parsed.Has("base")) return UsageError("harvest", "--diff needs --base");
  if (!parsed.Has("output") && !diff) return UsageError("harvest", "no output list given (-o)");
  // issue_number stays 0 when --issue is absent, but 0 is also an issue a user may give. The code
  // below therefore asks Has("issue") and does not test the number.
  long long min_count = 1, issue_number = 0;
  // The upper limit is the largest 32-bit unsigned value, so the cast made for DecideRoutes loses
  // nothing. Zero passes WholeNumber and is refused separately.
  if (parsed.Has("min-count") &&
      (!WholeNumber(parsed.Value("min-count"), 0xFFFFFFFFll, min_count) || min_count == 0))
    return UsageError("harvest", "--min-count takes a whole number from 1");
  // The limit is the largest 32-bit signed value, which lets the issue be cast to std::int32_t
  // later without change.
  if (parsed.Has("issue") && !WholeNumber(parsed.Value("issue"), 2147483647ll, issue_number))
    return UsageError("harvest", "--issue takes a whole number from 0 to 2147483647");
  // A bad label is refused here, before any log is read, and not only when the finished list fails
  // to pack.
  if (parsed.Has("label")) {
    const std::string problem = pack::LabelProblem(parsed.Value("label"));
    if (!problem.empty()) return UsageError("harvest", "--label: " + problem);
  }
  const std::string output = parsed.Has("output") ? AbsoluteUserPath(parsed.Value("output")) : "";
  // The order is fixed: logs, then spot files, then the base. The reading loops index into this
  // vector by it, spot file i being at log_names.size() + i, so a new kind of input must not be
  // put in front of these.
  std::vector<std::string> inputs;
  for (const std::string& name : log_names) inputs.push_back(AbsoluteUserPath(name));
  for (const std::string& name : spot_names) inputs.push_back(AbsoluteUserPath(name));
  const std::string base_path = parsed.Has("base") ? AbsoluteUserPath(parsed.Value("base")) : "";
  if (!base_path.empty()) inputs.push_back(base_path);
  int stdin_inputs = 0;
  // Compares each input with the output and with every input before it, so each pair is tested
  // once: three inputs give 1 with 0, 2 with 0 and 2 with 1. The base is in the list as well, so
  // it can be neither the output nor one of the logs.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i] == "-") ++stdin_inputs;
    // Replacing an input would destroy the evidence the list was made from. SameFile makes the
    // comparison, so it does not rest on how the two names are spelt.
    if (!output.empty() && inputs[i] != "-" && SameFile(inputs[i], output))
      return UsageError("harvest", parsed.Value("output") + ": is an input; nothing written");
    for (std::size_t k = 0; k < i; ++k)
      if (inputs[i] != "-" && SameFile(inputs[i], inputs[k]))
        return UsageError("harvest", inputs[i] + ": given twice (its evidence would count twice)");
  }
  // Standard input is used up by its first reader; a second would find nothing left.
  if (stdin_inputs > 1) return UsageError("harvest", "standard input can be read once only");
  // The loop above compares only the base path itself. When the base is a data directory, this
  // stops the output from replacing one of the files inside it.
  if (!output.empty() && !base_path.empty() && IsDataFileInUse(output, base_path))
    return UsageError("harvest", parsed.Value("output") + ": is a data file of " +
                                     parsed.Value("base") + "; nothing written");
  if (output == "-" && diff)
    return UsageError("harvest", "-o - and --diff would both write to standard output");

  HarvestTable table;
  HarvestTally tally;
  ProgressMeter progress("korva harvest", "QSOs", 0);
  // The tally keeps a pointer to the meter, so the meter has to live for as long as inputs are
  // being read with this tally.
  tally.progress = &progress;
  // A message after this wipes the progress line first.
  const auto data_error = [&progress](const std::string& message) {
    progress.Finish();
    return DataError("harvest", message);
  };
  // All logs add to the same table and tally, and each passes its own index along. The first log
  // that fails ends the run, even when others have been read already.
  for (std::size_t i = 0; i < log_names.size(); ++i) {
    const std::string name = log_names[i] == "-" ? "(standard input)" : log_names[i];
    tally.stage = "QSOs and lines read, log " + std::to_string(i + 1) + " of " +
                  std::to_string(log_names.size());
    if (!HarvestLog(inputs[i], name, static_cast<std::uint32_t>(i), table, tally, error))
      return data_error(error + "; nothing written");
  }
  // Spot files are numbered from 0 again, apart from the logs, while their paths follow the logs
  // in inputs.
  for (std::size_t i = 0; i < spot_names.size(); ++i) {
    const std::string name = spot_names[i] == "-" ? "(standard input)" : spot_names[i];
    tally.stage = "QSOs and lines read, spot file " + std::to_string(i + 1) + " of " +
                  std::to_string(spot_names.size());
    if (!HarvestSpots(inputs[log_names.size() + i], name, static_cast<std::uint32_t>(i), table,
                      tally, error))
      return data_error(error + "; nothing written");
  }
  progress.Update("callsigns decided", 0, 0);
  DecisionCounts decision;
  // The table is needed only up to this call; everything after it works from the stations.
  std::vector<HarvestedStation> stations =
      DecideRoutes(table, static_cast<std::uint32_t>(min_count), decision);
  table = HarvestTable();  // its memory given back before the list is made
  // Counted now because the summary needs the total after the stations themselves have been
  // released.
  std::size_t routes = 0;
  for (const HarvestedStation& station : stations) routes += station.routes.size();

  std::string text, diff_text;
  MergeSummary merge;
  // Without a base, merge keeps its initial state and the whole text comes from the stations.
  if (base_path.empty()) {
    text = HarvestListText(parsed.Has("issue") ? static_cast<std::int32_t>(issue_number) : 1,
                           parsed.Has("label") ? parsed.Value("label") : "harvest", stations);
  } else {
    std::string base_text;
    if (!ReadBase(base_path, parsed.Value("base"), base_text, error))
      return data_error(error + "; nothing written");
    const BaseList base = ReadBaseList(base_text);
    // A given issue is used as it is, with no comparison with the base's. Otherwise the next
    // number is taken, so a base of issue 41 gives 42.
    std::int32_t issue = static_cast<std::int32_t>(issue_number);
    if (!parsed.Has("issue")) {
      // A negative issue gives nothing to count on from, and adding 1 to 2147483647 would overflow
      // the 32-bit integer, so the user has to choose.
      if (base.issue < 0 || base.issue == 2147483647) {
        // This path ends in UsageError and does not pass through data_error, so it must finish the
        // progress line itself.
        progress.Finish();
        return UsageError("harvest",
                          parsed.Value("base") + ": no issue the next can follow; give --issue");
      }
      issue = base.issue + 1;
    }
    const std::string label = parsed.Has("label") ? parsed.Value("label") : base.label;
    // The list and the diff are both made from these edits, so the diff shows just the changes
    // that the written list contains.
    const std::vector<LineEdit> edits =
        MergeIntoBase(base, stations, issue, parsed.Has("label"), label, merge);
    // The lines come without their line breaks, so one is added to each.
    for (const std::string& line : NewLines(edits)) text += line + "\n";
    if (diff)
      diff_text = UnifiedDiff(edits, parsed.Value("base"),
                              parsed.Has("output") ? parsed.Value("output") : "(harvest)");
  }
  // Only their number is needed from here on; the list's proof takes room.
  const std::size_t callsigns = stations.size();
  // Swapping with an empty vector gives the memory back, which clear() need not do as it may keep
  // the capacity. stations is empty from here on.
  std::vector<HarvestedStation>().swap(stations);
  progress.Update("routes: the list proved to pack", static_cast<std::int64_t>(routes), 0);
  const std::string shown_output = parsed.Has("output") ? parsed.Value("output") : "(harvest)";
  std::vector<std::string> pack_errors;
  // The proof covers the whole text, the base's own lines included, so a base the packer refuses
  // also stops the run here.
  const bool packs = ListPacks(text, shown_output, pack_errors);
  progress.Finish();
  // Shows the first messages up to the limit and then counts the rest: three messages over it end
  // in "... and 3 more".
  for (std::size_t i = 0; i < pack_errors.size() && i < kMostShownMessages; ++i)
    std::fprintf(stderr, "korva harvest: %s\n", pack_errors[i].c_str());
  if (pack_errors.size() > kMostShownMessages)
    std::fprintf(stderr, "korva harvest: ... and %zu more\n",
                 pack_errors.size() - kMostShownMessages);
  if (!packs)
    return DataError("harvest",
                     shown_output + ": the list would not pack (above); nothing written");
  // Without --diff the text is empty and zero bytes written equals its size, so the test passes.
  // The flush brings out a write error that buffering would hide. The diff goes first, so if it
  // cannot be written the output file has not been touched yet.
  if (std::fwrite(diff_text.data(), 1, diff_text.size(), stdout) != diff_text.size() ||
      std::fflush(stdout) != 0)
    return StdoutWriteFailed("harvest");
  progress.Finish();
  if (output == "-") {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0)
      return StdoutWriteFailed("harvest");
  } else if (!output.empty()) {
    std::string warning;
    // Holds text by reference, so text must stay alive and unchanged until ReplaceUserFile
    // returns. The sink's own result is handed back, so a failed write is reported to the caller.
    const FileWriter write = [&text](const ByteSink& sink) {
      return sink(text.data(), text.size());
    };
    if (!Files().ReplaceUserFile(output, write, error, warning)) return data_error(error);
    if (!warning.empty()) std::fprintf(stderr, "korva harvest: warning: %s\n", warning.c_str());
  }
  // Conflicts are reported and do not stop the run; by now the list has been written.
  for (std::size_t i = 0; i < merge.conflict_notes.size() && i < kMostShownMessages; ++i)
    std::fprintf(stderr, "korva harvest: conflict with the base: %s\n",
                 merge.conflict_notes[i].c_str());
  if (merge.conflict_notes.size() > kMostShownMessages)
    std::fprintf(stderr, "korva harvest: ... and %zu more conflicts with the base\n",
                 merge.conflict_notes.size() - kMostShownMessages);
  // callsigns and routes are the numbers saved earlier, as stations no longer holds anything.
  PrintSummary(log_names.size(), spot_names.size(), tally, callsigns, routes, decision);
  if (!base_path.empty())
    std::fprintf(
        stderr, "korva harvest: base %s: %s, %s, %s, %s with the base\n",
        parsed.Value("base").c_str(),
        Counted(static_cast<long long>(merge.new_callsigns), "new callsign", "new callsigns")
            .c_str(),
        Counted(static_cast<long long>(merge.changed), "changed route", "changed routes").c_str(),
        Counted(static_cast<long long>(merge.confirmed), "confirmed route", "confirmed routes")
            .c_str(),
        Counted(static_cast<long long>(merge.conflicts), "conflict", "conflicts").c_str());
  // Input skipped as malformed gives the error status even though the list was written. The other
  // kinds of skipped input, such as refused callsigns or managers equal to the station, leave the
  // status at kExitOk.
  return tally.malformed > 0 ? kExitDataError : kExitOk;
}

}  // namespace tool
}  // namespace korva
