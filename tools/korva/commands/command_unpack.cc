// SPDX-License-Identifier: MIT
// korva unpack: the route list of a data directory, to edit and pack again.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "format/catalogue_grammar.h"
#include "format/header_fields.h"
#include "format/overlay_layout.h"
#include "pack/list_unpacker.h"
#include "pack/route_list.h"
#include "pack/route_table.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "tools/korva/support/atomic_file.h"
#include "examine/bounded_catalogue.h"
#include "examine/pair_reading.h"
#include "platform/console.h"
#include "tools/korva/commands/tool_commands.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/progress_meter.h"
#include "tools/korva/support/readable_pair.h"
#include "tools/korva/support/user_paths.h"

namespace korva {
namespace tool {
namespace {

// Turns a data directory back into an editable route list and then tests how faithful that list
// is. UnpackRouteList builds the table from the open pair, and ProveRouteList compares answers
// against the same pair and adds what differs to one shared report. Both need the pair open, so it
// is closed only after the proof. Losses do not stop the list from being written; they are listed
// on standard error and change the exit status.
const char kUnpackHelp[] =
    "Usage: korva unpack DIR [-o LIST]\n"
    "\n"
    "Writes the route list of the data directory DIR (KORMAN.REC and the\n"
    "overlay it names, whoever wrote them) to LIST, or to standard output:\n"
    "the issue, the label, the time made when the pair says, the character\n"
    "base when it is not 32, and every\n"
    "callsign a lookup can ask for with the routes of its answer, in their\n"
    "order, NOT-via routes as '@ TEXT'. Edit it and give it to korva pack.\n"
    "\n"
    "Then the proof: the list is packed again in memory and every callsign's\n"
    "brief and full answers, text and result, are compared with DIR's. What\n"
    "a route list cannot express is reported on standard error, each with\n"
    "its entry or callsign: index entries that no lookup reaches (not part\n"
    "of any answer, so not written), empty routes, answers that would differ\n"
    "(for instance a one-line answer from a text block, result 1, that the\n"
    "packer stores inline, result -1), or the packer's refusal of the list.\n"
    "The packer's filler entries are left out without a word. DIR is only\n"
    "read; LIST is replaced safely (old or new, never half written).\n"
    "\n"
    "  -o, --output LIST   write the route list to LIST\n"
    "  -h, --help          this text\n"
    "\n"
    "Exit status: 0 written and every answer proved the same, 1 written but\n"
    "with losses reported, 2 usage error or unusable data directory (nothing\n"
    "written).\n";

// Losses beyond this many are counted, not listed.
const std::size_t kListed = 25;

}  // namespace

int RunUnpack(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {{"output", 'o', true}, {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("unpack", error);
  if (parsed.Has("help")) return PrintHelp(kUnpackHelp);
  if (parsed.operands.size() != 1)
    return UsageError("unpack", parsed.operands.empty() ? "no directory given"
                                                        : "only one directory can be given");
  // Made absolute so that it can be compared with the output path and opened in the same form;
  // messages still show the operand as typed.
  const std::string directory = AbsoluteUserPath(parsed.operands[0]);
  // Without -o, "-" stands for standard output and does not go through AbsoluteUserPath, which
  // would treat it as a file name.
  const std::string output =
      parsed.Has("output") ? AbsoluteUserPath(parsed.Value("output")) : "-";
  if (output.empty()) return UsageError("unpack", "empty output name");
  // Checked before anything is opened: writing the list over the catalogue or the overlay would
  // destroy the very data it is made from.
  if (output != "-" && IsDataFileInUse(output, directory))
    return DataError("unpack", parsed.Value("output") + ": is a data file of " +
                                   parsed.operands[0] + "; nothing written");

  inspect::ReadablePair pair;
  if (!OpenReadablePair(directory, pair, error)) return DataError("unpack", error);
  // A reference into pair, needed by both the unpacking and the proof.
  const CatalogueValues& values = pair.catalogue.values;
  pack::RouteTable list;
  pack::UnpackReport report;
  // Fills the table and starts the report. The proof below takes both and adds to the same list of
  // losses, so the order of the two calls matters.
  pack::UnpackRouteList(pair.overlay, pair.buffers, values, pair.entries, list, report);
  {
    // The block ends the meter's life before the list goes to standard output, so progress and
    // list do not mix on a terminal.
    ProgressMeter meter("korva unpack: " + parsed.operands[0], "answers", 0);
    const pack::PackProgress progress = [&meter](const char* stage, std::int64_t done,
                                                 std::int64_t total) {
      meter.Update(stage, done, total);
    };
    pack::ProveRouteList(pair.overlay, pair.buffers, values, list, report, progress);
    meter.Finish();
  }
  inspect::ClosePair(pair);

  // Nothing has been written up to here, so a directory that cannot be opened leaves an existing
  // output file as it was.
  const std::string text = pack::FormatRouteList(list);
  if (output == "-") {
    // The flush brings out errors that buffering would hide, such as a full disk behind a
    // redirection.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
      return StdoutWriteFailed("unpack");
  } else {
    std::string warning;
    // ReplaceUserFile supplies the sink and decides where the bytes go; the writer only passes the
    // text on and returns the sink's own result, so a failed write reaches the caller.
    const FileWriter write = [&text](const ByteSink& sink) {
      return sink(text.data(), text.size());
    };
    // A false result means failure, with the reason in error. A warning can come with success, so
    // it is printed and the run continues.
    if (!Files().ReplaceUserFile(output, write, error, warning)) return DataError("unpack", error);
    if (!warning.empty()) std::fprintf(stderr, "korva unpack: warning: %s\n", warning.c_str());
  }
  // With 40 losses, 25 are printed and the line after them says "... and 15 more".
  for (std::size_t i = 0; i < report.losses.size() && i < kListed; ++i)
    std::fprintf(stderr, "korva unpack: not carried over: %s\n", report.losses[i].c_str());
  if (report.losses.size() > kListed)
    std::fprintf(stderr, "korva unpack: ... and %zu more\n", report.losses.size() - kListed);
  // The summary goes to standard error because standard output may be carrying the list itself.
  std::fprintf(stderr,
               "korva unpack: %s: %lld routes of %lld callsigns from %lld index entries "
               "(%lld fillers left out); %s\n",
               parsed.operands[0].c_str(), static_cast<long long>(list.size()),
               static_cast<long long>(report.callsigns), static_cast<long long>(report.entries),
               static_cast<long long>(report.fillers),
               report.losses.empty()
                   ? "packed again, every answer is the same, brief and full"
                   : "with the losses above");
  // kExitNotFound serves here as the status for a list that was written with losses, so a script
  // can tell that from a proved copy.
  return report.losses.empty() ? kExitOk : kExitNotFound;
}

}  // namespace tool
}  // namespace korva
