// SPDX-License-Identifier: MIT
// korva find: where the data directory is found, by the search korva
// lookup and korva_open_default make and by KvFindPath, the five exports'
// search, each shown as this system runs it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "location/database_discovery.h"
#include "platform/platform.h"
#include "tools/binding/library_binding.h"
#include "platform/console.h"
#include "tools/korva/commands/tool_commands.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/data_directory.h"
#include "tools/korva/support/json_output.h"

namespace korva {
namespace tool {
namespace {

// The help describes the searches of the system korva runs on.
const char kFindHelpStart[] =
    "Usage: korva find [--json]\n"
    "\n"
    "Shows where the data directory is found. First the search that korva\n"
    "lookup and korva adif make without --dir (and korva_open_default of\n"
    "the handle interface): the first of these that holds a KORMAN.REC of\n"
    "40 bytes or more,\n";
const char kSharedDataPlaces[] =
    "  $KORVA_DIR (when set and not empty),\n"
    "  $XDG_DATA_HOME/korva (~/.local/share/korva when unset or relative),\n"
    "  korva under each of $XDG_DATA_DIRS (/usr/local/share, /usr/share),\n"
    "  the directory of the korva program.\n";
const char kWindowsPlaces[] =
    "  %KORVA_DIR% (when set and not empty),\n"
    "  the directory of the korva program.\n";
const char kFindHelpMiddle[] =
    "Every place is listed, with whether it holds a catalogue, and the one\n"
    "chosen marked *.\n"
    "\n"
    "Then what the library's KvFindPath finds, as a logging program of the\n"
    "five exports asks it: the program's directory if its KORMAN.REC holds\n"
    "any data";
// Joined straight after kFindHelpMiddle, which stops in the middle of a sentence at "any data"
// with no line break. Either variant must therefore begin with a comma and end the line itself.
const char kSharedDataFindPath[] = ", and nothing else (there are no drive letters here).\n";
const char kWindowsFindPath[] =
    ", then \\KORVA\\, \\Program Files\\KORVA\\, \\KORMAN\\ and\n"
    "\\Program Files\\KORMAN\\ on each drive present from C: to Z:.\n";
const char kFindHelpEnd[] =
    "KvFindPath deletes zero-length KORMAN.REC files it meets. Nothing is set.\n"
    "\n"
    "  --json       {\"found\", \"directory\", \"origin\", \"places\": [{\"directory\",\n"
    "               \"origin\", \"catalogue\", \"chosen\"}], \"kvfindpath\": {\"found\",\n"
    "               \"directory\", \"candidates\"}}\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 a data directory found, 1 none found, 2 usage error.\n";

std::string FindHelp() {
  // One answer picks both varying passages, so the list of places and the KvFindPath text describe
  // the same kind of system.
  const bool shared = Os().HasSharedDataDirectories();
  return std::string(kFindHelpStart) + (shared ? kSharedDataPlaces : kWindowsPlaces) +
         kFindHelpMiddle + (shared ? kSharedDataFindPath : kWindowsFindPath) + kFindHelpEnd;
}

// KvFindPath writes at most 260 characters and a NUL; the rest is margin.
const std::size_t kDirectoryBuffer = 1024;

// What KvFindPath found, and the directories it tries in order.
struct FindPathResult {
  bool found = false;
  std::string directory;
  std::vector<std::string> candidates;
};

// The return value tells only whether the library could be bound. A search that finds nothing
// still returns true, with result.found false, so the caller can tell a failed run from an empty
// result. error is for the binding alone.
bool RunFindPath(FindPathResult& result, std::string& error) {
  const LibraryBinding* korva = BindLibrary(error);
  if (!korva) return false;
  // Filled whatever the search returns, so the report can name the directories tried even when
  // nothing was found.
  result.candidates = FindPathCandidates();
  // Zero filled, so a call that writes nothing leaves an empty string to read back.
  std::vector<char> directory(kDirectoryBuffer, '\0');
  // Only 1 counts as found; every other return value is taken as nothing found.
  result.found = korva->KvFindPath(directory.data()) == 1;
  // strnlen stops at the first NUL and never reads past the buffer, so the string holds the path
  // alone and not all 1024 bytes.
  result.directory =
      std::string(directory.data(), strnlen(directory.data(), directory.size()));
  return true;
}

// "the program's directory only (no drives here)", or the fixed
// directories and the drives they are tried on.
std::string FindPathSearchText(const FindPathResult& result) {
  const std::string drives = DriveList();
  // With no drives, or with no candidate beyond a first one, the fixed directories have nothing to
  // be tried on, so the short text is given.
  if (drives.empty() || result.candidates.size() < 2)
    return "the program's directory only (no drives here)";
  std::string text =
      "the program's directory, then \\KORVA\\, \\Program Files\\KORVA\\, \\KORMAN\\ and "
      "\\Program Files\\KORMAN\\ on each of the drives";
  // Each character of the list is one drive letter: "CD" ends the text with "drives C: D:".
  for (char letter : drives) text += std::string(" ") + letter + ":";
  return text;
}

// Prints the first search and then KvFindPath's, and judges neither; the exit status is left to
// RunFind. places and holds_catalogue run in parallel, one entry for each place at the same index,
// and places[chosen] is read only after Found() says there is one.
void PrintText(const DataDirectorySearch& search, const FindPathResult& found_path) {
  std::printf("data directory: %s\n",
              search.Found() ? ShownPath(search.places[search.chosen].directory).c_str()
                             : "none");
  std::printf("places searched, in order (* the one chosen):\n");
  for (std::size_t i = 0; i < search.places.size(); ++i)
    std::printf("  %c %-12s  %s  (%s)\n", i == search.chosen ? '*' : ' ',
                search.holds_catalogue[i] ? "catalogue" : "no catalogue",
                ShownPath(search.places[i].directory).c_str(),
                PlaceOriginName(search.places[i].origin));
  std::printf("KvFindPath, the five exports' search: %s\n",
              found_path.found ? ShownPath(found_path.directory).c_str() : "nothing found");
  std::printf("  it tries %s\n", FindPathSearchText(found_path).c_str());
}

// Builds the whole object in one string and writes it with a single call. The keys are the same
// whether or not a directory was found: what is missing is written as null, so a reader need not
// test whether a key exists.
void PrintJson(const DataDirectorySearch& search, const FindPathResult& found_path) {
  std::string out = "{\"found\":";
  if (search.Found()) {
    const SearchPlace& chosen = search.places[search.chosen];
    out += "true,\"directory\":" + JsonString(ShownPath(chosen.directory)) +
           ",\"origin\":" + JsonString(PlaceOriginName(chosen.origin));
  } else {
    out += "false,\"directory\":null,\"origin\":null";
  }
  out += ",\"places\":[";
  for (std::size_t i = 0; i < search.places.size(); ++i) {
    // The comma goes before every entry but the first, so an empty list comes out as [] and no
    // comma trails.
    if (i > 0) out += ",";
    out += "{\"directory\":" + JsonString(ShownPath(search.places[i].directory)) +
           ",\"origin\":" + JsonString(PlaceOriginName(search.places[i].origin)) +
           ",\"catalogue\":" + (search.holds_catalogue[i] ? "true" : "false") +
           ",\"chosen\":" + (i == search.chosen ? "true" : "false") + "}";
  }
  // The candidates are turned into the form shown to the user first, so they match the other
  // directories in the object.
  std::vector<std::string> candidates;
  for (const std::string& candidate : found_path.candidates)
    candidates.push_back(ShownPath(candidate));
  out += "],\"kvfindpath\":{\"found\":";
  out += found_path.found ? "true,\"directory\":" + JsonString(ShownPath(found_path.directory))
                          : std::string("false,\"directory\":null");
  out += ",\"candidates\":" + JsonStringArray(candidates) + "}}\n";
  std::fputs(out.c_str(), stdout);
}

}  // namespace

// Wrong options are refused before --help is looked at, and --help is answered before stray
// arguments are, so "korva find --help x" prints the help.
int RunFind(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {{"json", 0, false},
                                                 {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("find", error);
  if (parsed.Has("help")) return PrintHelp(FindHelp().c_str());
  if (!parsed.operands.empty())
    return UsageError("find", "unexpected argument '" + parsed.operands[0] + "'");

  // This search runs before KvFindPath, which may delete zero-length KORMAN.REC files, so the
  // places are reported as they stood before that.
  const DataDirectorySearch search = SearchDataDirectory();
  FindPathResult found_path;
  // When the library cannot be bound the command ends here with nothing on standard output,
  // although the first search is already done.
  if (!RunFindPath(found_path, error)) return DataError("find", error);
  if (parsed.Has("json")) PrintJson(search, found_path);
  else PrintText(search, found_path);
  // Only the first search decides the exit status. A directory that KvFindPath alone finds is
  // shown in the report, yet the command still ends with kExitNotFound.
  if (!search.Found()) {
    // Standard output is buffered and standard error is not, so without the flush the message
    // could appear above the report it refers to.
    std::fflush(stdout);
    std::fprintf(stderr, "korva find: no place searched holds a usable KORMAN.REC.\n%s\n",
                 OwnListHint(search).c_str());
    return kExitNotFound;
  }
  return kExitOk;
}

}  // namespace tool
}  // namespace korva
