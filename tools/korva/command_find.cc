// SPDX-License-Identifier: MIT
// korva find: where KvFindPath finds the data directory.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/korva/command_line.h"
#include "tools/korva/console.h"
#include "tools/korva/json_output.h"
#include "tools/binding/library_binding.h"
#include "tools/korva/tool_commands.h"

namespace korva {
namespace tool {
namespace {

const char kFindHelp[] =
    "Usage: korva find [--json]\n"
    "\n"
    "Prints the data directory that the library's KvFindPath finds: the\n"
    "directory of the korva program if it holds a KORMAN.REC, else the first\n"
    "of \\KORVA\\, \\Program Files\\KORVA\\, \\KORMAN\\ and \\Program Files\\KORMAN\\\n"
    "on drives C: to Z: that does (Windows only; natively there are no\n"
    "drives). As a host program would, it only reports: nothing is set.\n"
    "Note that the search deletes zero-length KORMAN.REC files it meets.\n"
    "\n"
    "  --json       {\"found\": true|false, \"directory\": TEXT|null}\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 found, 1 not found, 2 usage error.\n";

// KvFindPath writes at most 260 characters and a NUL; the rest is margin.
const std::size_t kDirectoryBuffer = 1024;

}  // namespace

// Asks the library for the directory, then reports the result on standard output and a miss on
// standard error. The exit status carries the same result, so a script can do without reading the
// text.
int RunFind(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {{"json", 0, false},
                                                 {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("find", error);
  if (parsed.Has("help")) return PrintHelp(kFindHelp);
  if (!parsed.operands.empty())
    return UsageError("find", "unexpected argument '" + parsed.operands[0] + "'");

  const LibraryBinding* korva = BindLibrary(error);
  if (!korva) return DataError("find", error);
  // Filled with NULs, so the buffer reads as an empty string if the library writes nothing into
  // it.
  std::vector<char> directory(kDirectoryBuffer, '\0');
  std::int32_t found = korva->KvFindPath(directory.data());
  // strnlen stops at the end of the buffer, so the text is bounded even if no NUL is found in it.
  const std::string text =
      ShownPath(std::string(directory.data(), strnlen(directory.data(), directory.size())));
  if (parsed.Has("json")) {
    // Only the value 1 counts as found. With any other the buffer's content is not shown, and the
    // JSON directory is null.
    std::string out = found == 1 ? "{\"found\":true,\"directory\":" + JsonString(text) + "}\n"
                                 : std::string("{\"found\":false,\"directory\":null}\n");
    std::fputs(out.c_str(), stdout);
  } else if (found == 1) {
    std::printf("%s\n", text.c_str());
  }
  // Reached with --json too: the JSON object stays alone on standard output while the message goes
  // to standard error, so a program can parse the one without meeting the other.
  if (found != 1) {
    std::fprintf(stderr,
                 "korva find: no KORMAN.REC with data in the program's "
                 "directory or in the searched directories of drives C: to Z:\n");
    return kExitNotFound;
  }
  return kExitOk;
}

}  // namespace tool
}  // namespace korva
