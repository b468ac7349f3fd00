// SPDX-License-Identifier: MIT
// korva check: is a data directory fit for lookups?
#include <cstdio>
#include <string>
#include <vector>

#include "tools/korva/support/command_line.h"
#include "platform/console.h"
#include "examine/pair_check.h"
#include "tools/korva/support/json_output.h"
#include "tools/korva/commands/tool_commands.h"

namespace korva {
namespace tool {
namespace {

// The limits and exit codes quoted here are plain text, so a change to the checks or to the exit
// constants has to be carried over by hand.
const char kCheckHelp[] =
    "Usage: korva check [--json] DIR\n"
    "\n"
    "Verifies the data directory DIR without changing it: the catalogue\n"
    "KORMAN.REC is there, at least 40 bytes long and parsed; the overlay it\n"
    "names is there and carries the catalogue's issue; the character base\n"
    "lies within 1 to 60; the index keys are in order and every callsign is\n"
    "found by the library's own search at its first entry; continuation\n"
    "entries (CALL:) follow an entry of their callsign; every block number\n"
    "points inside the file; the header, the index and the blocks share no\n"
    "byte. For an overlay written by korva pack, also that the catalogue\n"
    "belongs to it: the index entries, text blocks and short blocks its\n"
    "header counts match the catalogue's entry count and fit the file from\n"
    "the catalogue's bases. Every answer, found or not found (for a callsign\n"
    "of up to 64 characters), fits the 8192 bytes the hosting guide promises\n"
    "a host's Answer buffer; the largest is reported.\n"
    "\n"
    "Prints a report; errors make lookups go wrong, warnings may surprise.\n"
    "\n"
    "  --json       the report as one JSON object: {\"directory\", \"ok\",\n"
    "               \"facts\", \"errors\", \"warnings\" (at most 1000 of each,\n"
    "               bytes above 127 as \\u0080..\\u00ff), \"error_count\",\n"
    "               \"warning_count\", \"entries_checked\"}\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 no errors (warnings allowed), 2 errors or usage error.\n";

// Problems beyond this many of one kind are counted, not listed.
const std::size_t kListed = 25;

// Lists the first kListed items and folds the rest into one line. beyond counts problems that have
// no text in items: 1000 items with beyond at 200 give 25 lines and then "... and 1175 more", from
// 1000 - 25 + 200.
void PrintList(const char* label, const std::vector<std::string>& items,
               std::int64_t beyond) {
  for (std::size_t i = 0; i < items.size() && i < kListed; ++i)
    std::printf("%s: %s\n", label, items[i].c_str());
  if (items.size() > kListed)
    std::printf("%s: ... and %lld more\n", label,
                static_cast<long long>(items.size() - kListed + beyond));
}

}  // namespace

// Declared ahead because RunCheck calls it before its definition. Both signatures must stay alike,
// or the call would refer to a function that is defined nowhere.
void PrintReport(const std::string& directory, const inspect::CheckReport& report, long long errors,
                 long long warnings);

int RunCheck(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {{"json", 0, false},
                                                 {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("check", error);
  // Help is answered before the operands are counted, so korva check --help works without a
  // directory; a parse error still comes first.
  if (parsed.Has("help")) return PrintHelp(kCheckHelp);
  if (parsed.operands.size() != 1)
    return UsageError("check", parsed.operands.empty() ? "no directory given"
                                                       : "only one directory can be given");
  const std::string& directory = parsed.operands[0];
  inspect::CheckReport report;
  inspect::CheckDataDirectory(directory, ShownPath("\\")[0], report);
  // The report keeps stored texts and the overflow count apart, so the total adds both: 1000
  // stored errors with errors_beyond at 200 give 1200.
  const long long errors = static_cast<long long>(report.errors.size()) + report.errors_beyond;
  const long long warnings =
      static_cast<long long>(report.warnings.size()) + report.warnings_beyond;
  if (parsed.Has("json")) {
    // The arrays carry only the stored texts, so the counts are sent separately and can exceed the
    // array lengths. The strings from JsonString are temporaries that live until printf returns,
    // which keeps their c_str() pointers valid.
    std::printf("{\"directory\":%s,\"ok\":%s,\"facts\":%s,\"errors\":%s,\"warnings\":%s,"
                "\"error_count\":%lld,\"warning_count\":%lld,\"entries_checked\":%lld}\n",
                JsonString(directory).c_str(), errors == 0 ? "true" : "false",
                JsonStringArray(report.facts).c_str(), JsonStringArray(report.errors).c_str(),
                JsonStringArray(report.warnings).c_str(), errors, warnings,
                static_cast<long long>(report.entries_checked));
  } else {
    PrintReport(directory, report, errors, warnings);
  }
  // The first error goes to stderr in both modes, so with --json standard output still holds
  // nothing but the one object. Warnings alone leave the exit status at kExitOk.
  if (!report.errors.empty()) {
    std::fprintf(stderr, "korva check: %s: %s\n", directory.c_str(),
                 report.errors[0].c_str());
    return kExitDataError;
  }
  return kExitOk;
}

// The two totals come from the caller and serve only the closing line; the lists take their own
// overflow counts from the report.
void PrintReport(const std::string& directory, const inspect::CheckReport& report, long long errors,
                 long long warnings) {
  std::printf("korva check: %s\n", directory.c_str());
  for (const std::string& fact : report.facts) std::printf("  %s\n", fact.c_str());
  PrintList("error", report.errors, report.errors_beyond);
  PrintList("warning", report.warnings, report.warnings_beyond);
  // Errors alone decide the verdict: no errors and one warning print "ok: 0 errors, 1 warning" and
  // the entry count.
  std::printf("%s: %lld error%s, %lld warning%s, %lld index entries checked\n",
              errors == 0 ? "ok" : "FAILED", errors, errors == 1 ? "" : "s", warnings,
              warnings == 1 ? "" : "s", static_cast<long long>(report.entries_checked));
}

}  // namespace tool
}  // namespace korva
