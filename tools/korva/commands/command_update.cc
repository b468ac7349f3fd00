// SPDX-License-Identifier: MIT
// korva update: the publisher's newest signed issue, fetched, verified and
// switched into the data directory.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/catalogue_grammar.h"
#include "location/data_directory_search.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "tools/korva/commands/tool_commands.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/progress_meter.h"
#include "tools/korva/support/release_update.h"
#include "tools/korva/support/update_settings.h"
#include "tools/korva/support/user_paths.h"

namespace korva {
namespace tool {
namespace {

// Gathers the settings for an update, passes them to the RunUpdate that takes an UpdateRequest,
// and words the report it returns. Fetching, verifying and installing happen behind that call; the
// code here settles which directory, address, keys and time limit apply. Options are checked
// before a directory is looked for, because the search may create directories and a probe file.
// The outcome selects the message and the exit status.
const char kUpdateHelp[] =
    "Usage: korva update [--dir DIR] [--from URL] [--check] [--allow-older]\n"
    "                    [--key PUBFILE] [--timeout SECONDS]\n"
    "\n"
    "Fetches the publisher's newest issue and installs it into the data\n"
    "directory, the way a package manager takes a signed repository: the\n"
    "manifest URL/KORVA.MAN and its signature URL/KORVA.SIG first; the\n"
    "signature checked against the trusted publisher keys; an issue older than\n"
    "the installed one refused, the same one up to date, a release needing a\n"
    "newer korva refused; then KORMAN.REC and the overlay downloaded into\n"
    "temporary files in DIR and their sizes and SHA-256 checked; only then the\n"
    "pair is switched in as korva pack switches one, so a logging program\n"
    "answering from DIR meanwhile gets the old list or the new one, never a\n"
    "mix. The manifest, its signature and KORVA.SRC (where they came from)\n"
    "are kept beside the pair, for korva info.\n"
    "A failure at any step leaves the installed files as they were and the\n"
    "message names the step; a killed update leaves them so too, and the\n"
    "next update removes its temporary files.\n"
    "\n"
    "The address URL, first found of: --from; the environment variable\n"
    "KORVA_UPDATE_URL; the first line of the file update-url in the user's\n"
    "korva configuration directory (~/.config/korva, on Windows\n"
    "%APPDATA%\\korva); the address the not-found answer names.\n"
    "Keys trusted: every *.pub file of the keys directory installed with\n"
    "korva (<prefix>/share/korva/keys; on Windows the keys folder beside bin)\n"
    "and of the keys folder of the configuration directory, and --key.\n"
    "HTTP and HTTPS (the server's certificate verified against the system's;\n"
    "natively KORVA_CA_FILE names a certificate file to trust instead);\n"
    "proxies from http_proxy, https_proxy and no_proxy.\n"
    "\n"
    "Without --dir the data directory is the first place of the standard\n"
    "search (korva find) that holds a list or can be written, where it is\n"
    "made when missing; a list found first in a place that cannot be\n"
    "written is an error (name one with --dir).\n"
    "\n"
    "      --dir DIR          update the list in DIR (made when missing)\n"
    "      --from URL         fetch the release from URL\n"
    "      --check            only say whether a newer issue is there\n"
    "      --allow-older      install an issue older than the installed one\n"
    "      --key PUBFILE      trust this public key too\n"
    "      --timeout SECONDS  the longest wait for a connection or for the\n"
    "                         next byte (default 30)\n"
    "  -h, --help             this text\n"
    "\n"
    "Exit status: 0 installed, or already up to date; 1 with --check, a newer\n"
    "issue is there; 2 usage error or a failed step (nothing changed).\n";

// A place can be written when a new file can be made in it (it is made
// when missing).
bool CanWriteIn(const std::string& directory) {
  std::string reason;
  // Creating the directory is part of the test, so a place that was missing exists afterwards, as
  // an update into it needs.
  if (Files().MakeDirectories(directory, reason) != FileResult::kDone) return false;
  // Writing a real file answers the question directly, where permission bits can mislead on
  // read-only or network file systems.
  const std::string probe = directory + "/korva-update-probe.tmp";
  if (Files().WriteNewFile(probe, "", reason) != FileResult::kDone) return false;
  // The result is not used: the write has already shown that the place can be written.
  Files().RemoveFile(probe, reason);
  return true;
}

// The first place of the search that holds a list or can be written.
bool ChooseUpdateDirectory(std::string& directory, std::string& error) {
  const std::vector<SearchPlace> places = DataDirectorySearchPlaces();
  std::string tried;
  for (const SearchPlace& place : places) {
    const bool holds = HoldsUsableCatalogue(place.directory);
    // A writable place is taken whether or not it holds a list, so the order of the search
    // decides.
    if (CanWriteIn(place.directory)) {
      directory = place.directory;
      return true;
    }
    // Going on would install the new list in a later place while lookups still find this one
    // first. If the second of three places holds a list but is read-only, the search ends there
    // even when the third is writable.
    if (holds) {
      error = ShownPath(place.directory) +
              " holds the list found first, but korva cannot write there; name a "
              "directory with --dir DIR (or set KORVA_DIR)";
      return false;
    }
    // Collects the places passed over, so the final message can show the user where it looked.
    tried += "\n  " + ShownPath(place.directory);
  }
  error = "no place of the search can be written:" + tried + "\nname one with --dir DIR";
  return false;
}

// "2.5" gives 2500. "30s" is refused because parsing stops at the 's', and an empty text because
// no number was read.
bool ParseSeconds(const std::string& text, int& milliseconds) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // Written as !(seconds > 0) so that "nan" is refused as well, since every comparison with it is
  // false; "inf" fails the upper limit. The largest result, 3600000, fits an int.
  if (text.empty() || *end != '\0' || !(seconds > 0) || seconds > 3600) return false;
  milliseconds = static_cast<int>(seconds * 1000);
  // A tiny value such as 0.0004 is above zero but is cut to 0 milliseconds, so the result is
  // tested again.
  return milliseconds > 0;
}

std::string Issue(std::int32_t issue) { return "issue " + IssueTextOf(issue); }

}  // namespace

int RunUpdate(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {
      {"dir", 0, true},         {"from", 0, true}, {"check", 0, false},
      {"allow-older", 0, false}, {"key", 0, true}, {"timeout", 0, true},
      {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("update", error);
  if (parsed.Has("help")) return PrintHelp(kUpdateHelp);
  if (!parsed.operands.empty()) return UsageError("update", "no operand is taken");

  UpdateRequest request;
  request.check_only = parsed.Has("check");
  request.allow_older = parsed.Has("allow-older");
  request.tool_version = KORVA_TOOL_VERSION;
  // ParseSeconds runs only when the option is there; otherwise the request keeps its own default
  // time limit.
  if (parsed.Has("timeout") && !ParseSeconds(parsed.Value("timeout"), request.timeout_ms))
    return UsageError("update", "--timeout takes a number of seconds (up to 3600)");
  // An empty address is refused here, because further down the value is passed on without saying
  // whether the option was given.
  if (parsed.Has("from") && parsed.Value("from").empty())
    return UsageError("update", "--from takes an address");
  if (parsed.Has("key")) {
    if (parsed.Value("key").empty()) return UsageError("update", "--key takes a file");
    // Joins the keys found in the trusted directories below; it does not replace them.
    request.key_files.push_back(AbsoluteUserPath(parsed.Value("key")));
  }
  if (parsed.Has("dir")) {
    if (parsed.Value("dir").empty()) return UsageError("update", "empty data directory");
    // A directory named by the user is taken without the search or its write probe.
    request.directory = AbsoluteUserPath(parsed.Value("dir"));
  } else if (!ChooseUpdateDirectory(request.directory, error)) {
    return DataError("update", error);
  }
  const UpdateAddress address = ChooseUpdateAddress(parsed.Value("from"));
  request.address = address.url;
  request.key_directories = TrustedKeyDirectories();
  // The request's field is filled directly from the environment, so this setting has no command
  // line option.
  Os().EnvironmentValue("KORVA_CA_FILE", request.trust_file);

  ProgressMeter meter("korva update: " + address.url, "bytes", 0);
  // A negative total, for a download of unknown length, is turned into 0, the total the meter
  // itself was started with. The name of the item goes in front of "bytes", so each download shows
  // separately.
  request.progress = [&meter](const std::string& what, std::int64_t done, std::int64_t total) {
    meter.Update(what + " bytes", done, total < 0 ? 0 : total);
  };
  // Finishes the meter before printing, so that a note does not land in the middle of the progress
  // display.
  request.note = [&meter](const std::string& note) {
    meter.Finish();
    std::fprintf(stderr, "korva update: %s\n", note.c_str());
  };
  // The overload for an UpdateRequest, chosen by the argument's type, so this is not a recursive
  // call.
  const UpdateReport report = RunUpdate(request);
  meter.Finish();
  // Printed before the outcome is looked at, so that warnings appear for a failed update too.
  for (const std::string& warning : report.warnings)
    std::fprintf(stderr, "korva update: warning: %s\n", warning.c_str());

  const std::string where = ShownPath(request.directory);
  // installed_issue has meaning only when has_installed is set, hence the separate wording for a
  // directory without a list.
  const std::string installed =
      report.has_installed ? Issue(report.installed_issue) : std::string("no list");
  // Three outcomes return from inside the switch and kFailed leaves it for the common error below.
  // There is no default label, so compilers can warn when an outcome is added and not handled.
  switch (report.outcome) {
    case UpdateOutcome::kInstalled: {
      // The installed issue is the one that was there before the switch, so it is worded as
      // replaced; a first install leaves this part out.
      const std::string replaced = report.has_installed ? ", replacing " + installed : "";
      std::printf("korva update: installed %s (%s, made %s) into %s%s; signed by key %s, "
                  "from %s\n",
                  Issue(report.offered.issue).c_str(), report.offered.label.c_str(),
                  report.offered.made.c_str(), where.c_str(),
                  replaced.c_str(), report.key_id.c_str(), address.url.c_str());
      return kExitOk;
    }
    case UpdateOutcome::kUpToDate:
      // The publisher may offer less than is installed: with 41 offered and 42 installed the first
      // message appears, with 42 and 42 the second. Both count as success.
      if (report.offered.issue < report.installed_issue)
        std::printf("korva update: %s: up to date: %s is installed; the publisher offers the "
                    "older %s\n",
                    where.c_str(), installed.c_str(), Issue(report.offered.issue).c_str());
      else
        std::printf("korva update: %s: up to date (%s, the publisher's newest)\n", where.c_str(),
                    installed.c_str());
      return kExitOk;
    case UpdateOutcome::kNewerAvailable:
      std::printf("korva update: %s: %s is available (%s, made %s); installed: %s\n",
                  where.c_str(), Issue(report.offered.issue).c_str(),
                  report.offered.label.c_str(), report.offered.made.c_str(), installed.c_str());
      // kExitNotFound is status 1, which lets a script using --check tell a waiting issue from an
      // up-to-date list.
      return kExitNotFound;
    case UpdateOutcome::kFailed:
      break;
  }
  // Names the failed step and repeats what is installed, so the user knows which list still
  // answers.
  return DataError("update", "step '" + report.step + "' failed: " + report.error +
                                 "\nkorva update: " + where + " is unchanged (" + installed +
                                 ")");
}

}  // namespace tool
}  // namespace korva
