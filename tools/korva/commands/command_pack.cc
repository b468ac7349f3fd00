// SPDX-License-Identifier: MIT
// korva pack: a route list in, the data files of its issue out.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "format/catalogue_grammar.h"
#include "pack/packer.h"
#include "platform/console.h"
#include "tools/korva/support/atomic_file.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/progress_meter.h"
#include "tools/korva/commands/tool_commands.h"

namespace korva {
namespace tool {
namespace {

// Reads a route list whole, hands it to PackRouteListText and reports what came of it. RunPack
// itself only checks the arguments, wires the packer's progress and notes to the terminal, and
// turns the outcome into messages and an exit status; parsing, packing and publishing happen
// behind that one call. Warnings are printed whether or not the pack succeeded, errors only when
// it failed. The two successful endings, files written and nothing to change, both exit with
// kExitOk.
const char kPackHelp[] =
    "Usage: korva pack LIST [-o DIR] [--replace-same-issue]\n"
    "\n"
    "Packs the route list LIST (\"-\" for standard input) into the two data\n"
    "files of its issue, KORMAN.REC and KV<issue>.OVL, in DIR (default: the\n"
    "current directory, created when missing). docs/route-list.md describes\n"
    "the list: 'issue:' and 'label:' lines, optionally 'made:' (when it was\n"
    "made, UTC, YYYY-MM-DDTHH:MM:SSZ: kept in the overlay, shown by korva\n"
    "info) and 'charbase:', then one\n"
    "callsign and its route per line, '@' before a route the station is NOT\n"
    "via, '#' for comments.\n"
    "\n"
    "A list that cannot be stored exactly is refused with every reason, each\n"
    "as LIST:LINE: reason, in line order, and nothing is written: callsigns\n"
    "hold only A-Z, 0-9 and '/' (a-z are upper-cased), routes printable ASCII\n"
    "(the message says what to write for an accented letter), a label at\n"
    "most 80 characters and a callsign at most 100 routes, so that every\n"
    "answer fits 8192 bytes. NOT-via routes are upper-cased; a route given\n"
    "twice for one callsign is kept once, with a warning.\n"
    "\n"
    "Logging programs may be looking callsigns up in DIR while it is packed.\n"
    "A list of a new issue is switched in one step: the new overlay is\n"
    "written under its own name first, then KORMAN.REC is replaced by one\n"
    "rename, then the old overlay is removed; every lookup gets the old list\n"
    "or the new one. A pack that is killed leaves the old or the new list,\n"
    "and the next pack into DIR removes what it left. Two packs into one DIR\n"
    "take turns (lock file KORMAN.LCK; a link or a file with data at that\n"
    "name is refused, never followed). Packing the list DIR already holds\n"
    "writes nothing; one that differs only in its label replaces KORMAN.REC.\n"
    "\n"
    "  -o, --output DIR       write into DIR\n"
    "      --replace-same-issue\n"
    "                         replace a list of the same issue number with\n"
    "                         other content. RISK: the overlay keeps its name,\n"
    "                         so the switch takes two renames, and a lookup\n"
    "                         made between them (or while a Windows lookup\n"
    "                         holds a file) can answer with the wrong routes\n"
    "                         or \"missing or corrupt\". Without it such a list\n"
    "                         is refused: give it a new issue number instead.\n"
    "                         A replacement killed part way is put back or\n"
    "                         finished by the next pack into DIR.\n"
    "  -h, --help             this text\n"
    "\n"
    "Exit status: 0 written or already up to date, 2 usage error, list\n"
    "refused or write failed (DIR then answers as before).\n";

// Reasons beyond this many are counted, not listed.
const std::size_t kListed = 25;

}  // namespace

int RunPack(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {
      {"output", 'o', true}, {"replace-same-issue", 0, false}, {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("pack", error);
  if (parsed.Has("help")) return PrintHelp(kPackHelp);
  if (parsed.operands.size() != 1)
    return UsageError("pack", parsed.operands.empty() ? "no route list given"
                                                      : "only one route list can be given");
  const std::string& list_name = parsed.operands[0];
  // Only for messages and for the packer's reasons; reading below still uses list_name, where "-"
  // keeps its meaning.
  const std::string source = list_name == "-" ? "<stdin>" : list_name;
  // With the default of ".", the emptiness test below can only catch an explicit empty value given
  // to -o.
  std::string directory = parsed.Has("output") ? parsed.Value("output") : ".";
  if (directory.empty()) return UsageError("pack", "empty output directory");

  // Before the list is read: the stages' tables are let go as they go.
  ReturnLargeBlocksToSystem();
  // Holds the whole list at once; it is handed over to the packer below and must not be read after
  // that.
  std::string text;
  if (!ReadWholeFile(list_name, text, error)) return DataError("pack", error);

  std::vector<std::string> errors;
  // Started with a total of 0 because the number of routes is not known yet; each progress call
  // brings its own stage name and total.
  ProgressMeter meter("korva pack: " + source, "routes", 0);
  pack::PackOptions options;
  // Both callbacks hold the meter by reference. It is declared before options and so outlives
  // them.
  options.progress = [&meter](const char* stage, std::int64_t done, std::int64_t total) {
    meter.Update(stage, done, total);
  };
  options.publish.replace_same_issue = parsed.Has("replace-same-issue");
  // The meter is finished before the note is printed, so the two do not mix on standard error.
  // Notes can come while packing is under way, so Finish may run several times and be followed by
  // further updates.
  options.publish.note = [&meter](const std::string& note) {
    meter.Finish();
    std::fprintf(stderr, "korva pack: %s\n", note.c_str());
  };
  pack::PackOutcome outcome;
  // Moving the text avoids a second copy of a list that may be large. The outcome is filled by
  // reference, apart from the true or false result, so its warnings can be read even after a
  // refusal.
  const bool packed =
      pack::PackRouteListText(std::move(text), source, directory, options, outcome, errors);
  // These references point into outcome, which therefore has to stay alive until the last message
  // is printed.
  const std::vector<std::string>& warnings = outcome.warnings;
  const pack::PackedFiles& files = outcome.files;
  const pack::PublishResult published = outcome.published;
  // Ends the progress display before warnings, errors or the result appear.
  meter.Finish();
  // Warnings come first, so that a refusal is the last thing the user reads. With 30 warnings, 25
  // are printed and the next line says "... and 5 more warnings".
  for (std::size_t i = 0; i < warnings.size() && i < kListed; ++i)
    std::fprintf(stderr, "korva pack: warning: %s\n", warnings[i].c_str());
  // The test also guards the subtraction: the sizes are unsigned, and a smaller count would wrap
  // round to a huge number.
  if (warnings.size() > kListed)
    std::fprintf(stderr, "korva pack: ... and %zu more warnings\n", warnings.size() - kListed);
  // The errors carry the reasons, one per line; the DataError that follows adds the closing
  // statement and supplies the exit status.
  if (!packed) {
    for (std::size_t i = 0; i < errors.size() && i < kListed; ++i)
      std::fprintf(stderr, "korva pack: %s\n", errors[i].c_str());
    if (errors.size() > kListed)
      std::fprintf(stderr, "korva pack: ... and %zu more\n", errors.size() - kListed);
    return DataError("pack", source + ": nothing written");
  }
  // Packing the same list again counts as success, so a script can repeat the command without
  // treating an unchanged directory as a failure.
  if (published == pack::PublishResult::kUnchanged) {
    std::printf("korva pack: %s: %s already holds this list (KORMAN.REC, %s); nothing written\n",
                source.c_str(), directory.c_str(), files.overlay_name.c_str());
    return kExitOk;
  }
  // The 64-bit counts are cast to long long to match %lld, whose type may differ from that of
  // std::int64_t on some platforms.
  std::printf("korva pack: %s: %lld routes of %lld callsigns written to %s: %s, %s "
              "(%d index entries, %lld text blocks, %lld short blocks)\n",
              source.c_str(), static_cast<long long>(files.routes),
              static_cast<long long>(files.callsigns), directory.c_str(), kCatalogueName,
              files.overlay_name.c_str(), files.values.EntryCount,
              static_cast<long long>(files.text_blocks),
              static_cast<long long>(files.short_blocks));
  return kExitOk;
}

}  // namespace tool
}  // namespace korva
