// SPDX-License-Identifier: MIT
// korva managed-by: every callsign whose routes name one manager.
#include <cstdio>
#include <string>
#include <vector>

#include "examine/managed_by.h"
#include "tools/korva/commands/tool_commands.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/data_directory.h"
#include "tools/korva/support/json_output.h"
#include "tools/korva/support/progress_meter.h"
#include "tools/korva/support/readable_pair.h"
#include "tools/korva/support/user_paths.h"

namespace korva {
namespace tool {
namespace {

// Takes one manager's callsign, walks the index of a packed pair and prints every callsign whose
// routes name that manager, as text columns or one JSON object. RunManagedBy normalises the
// operand, picks and opens the data directory, and lets FindManagedCallsigns fill one result that
// both output forms and the exit status are derived from. The pair stays open only for the walk.
// Results go to standard output, while progress and the closing count go to standard error, so the
// output can be piped.
const char kManagedByHelp[] =
    "Usage: korva managed-by MANAGER [--dir DIR] [--json]\n"
    "\n"
    "Prints every callsign whose routes name MANAGER (a callsign, in any\n"
    "letter case): \"via\" where the list sends the station's cards through\n"
    "MANAGER, \"not-via\" where it says MANAGER is NOT the route. One line\n"
    "per route, in the list's order: the callsign, the kind, and the route\n"
    "line as a lookup shows it (with its period of QSO dates, where it has\n"
    "one). The list is read in one walk over its index, a million callsigns\n"
    "in well under a second. How many were found is reported on standard\n"
    "error.\n"
    "\n"
    "  --dir DIR    the data directory (default: the first place of the\n"
    "               search korva find shows that holds a list)\n"
    "  --json       one JSON object: {\"manager\":\"W1XYZ\",\"via\":2,\"not_via\":1,\n"
    "               \"callsigns\":[{\"callsign\":\"K1ABC\",\"kind\":\"via\",\n"
    "               \"from\":\"\",\"until\":\"\",\"line\":\"W1XYZ\"},...]}\n"
    "               (from and until: the route's period, \"YYYY-MM-DD\" or \"\")\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 found, 1 no callsign names MANAGER, 2 usage error or\n"
    "no usable data directory.\n";

// Carries the meter through the untyped context pointer of the walk's callback, which is a plain
// function and cannot capture it.
struct ProgressContext {
  ProgressMeter* meter;
};

// The cast holds only because RunManagedBy passes the address of a ProgressContext together with
// this function; change both together.
void ShowProgress(std::int64_t walked, void* context) {
  static_cast<ProgressContext*>(context)->meter->Update(walked);
}

// Text that fills or exceeds the width still gets one space, so columns cannot run together: at
// width 12, 5 characters get 7 spaces and 12 characters get 1.
std::string Padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// Callers pass the counts in, so JSON and the line on standard error report the same numbers. With
// nothing found the array is simply empty and the object is still complete.
std::string JsonOf(const std::string& manager, const inspect::ManagedBy& found,
                   std::size_t via, std::size_t not_via) {
  std::string json = "{\"manager\":" + JsonString(manager) + ",\"via\":" + std::to_string(via) +
                     ",\"not_via\":" + std::to_string(not_via) + ",\"callsigns\":[";
  for (std::size_t i = 0; i < found.callsigns.size(); ++i) {
    const inspect::ManagedCallsign& one = found.callsigns[i];
    // The comma goes before each element but the first, so none trails the last.
    if (i > 0) json += ',';
    json += "{\"callsign\":" + JsonString(one.callsign) + ",\"kind\":" +
            JsonString(inspect::RouteKindName(one.route.kind)) +
            ",\"from\":" + JsonString(one.route.from) + ",\"until\":" +
            JsonString(one.route.until) + ",\"line\":" + JsonString(one.line) + "}";
  }
  return json + "]}\n";
}

// Gives an empty string when nothing was found; the exit status then tells the caller.
std::string TextOf(const inspect::ManagedBy& found) {
  std::string text;
  for (const inspect::ManagedCallsign& one : found.callsigns)
    text += Padded(one.callsign, 12) + Padded(inspect::RouteKindName(one.route.kind), 8) +
            one.line + "\n";
  return text;
}

}  // namespace

int RunManagedBy(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {
      {"dir", 'd', true}, {"json", 0, false}, {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("managed-by", error);
  if (parsed.Has("help")) return PrintHelp(kManagedByHelp);
  if (parsed.operands.size() != 1)
    return UsageError("managed-by", parsed.operands.empty() ? "no manager given"
                                                            : "only one manager can be given");
  std::string manager;
  // Blanks are dropped wherever they stand and only ASCII a-z is raised, whatever the locale: "w1
  // xyz" becomes "W1XYZ", with 'w' (119) less 32 giving 'W' (87).
  for (char c : parsed.operands[0]) {
    if (c == ' ' || c == '\t') continue;
    manager += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  // An operand of blanks alone passes the count above but leaves nothing to search for.
  if (manager.empty()) return UsageError("managed-by", "the manager's callsign is empty");

  std::string directory;
  if (!ChooseDataDirectory(parsed.Has("dir"), AbsoluteUserPath(parsed.Value("dir")), directory,
                           error))
    return DataError("managed-by", error);
  inspect::ReadablePair pair;
  if (!OpenReadablePair(directory, pair, error)) return DataError("managed-by", error);
  // Declared outside the block because it is read after the meter is gone and the pair is closed.
  inspect::ManagedBy found;
  {
    ProgressMeter meter("korva managed-by: " + manager, "entries", pair.entries);
    // Must live until FindManagedCallsigns returns, since the callback works through its address.
    ProgressContext context{&meter};
    inspect::FindManagedCallsigns(pair, manager, found, ShowProgress, &context);
    meter.Finish();
  }
  inspect::ClosePair(pair);

  std::size_t via = 0, not_via = 0;
  // The conditional picks which counter to raise; every kind other than kNotVia counts as via.
  for (const inspect::ManagedCallsign& one : found.callsigns)
    (one.route.kind == inspect::RouteKind::kNotVia ? not_via : via) += 1;
  const std::string out = parsed.Has("json") ? JsonOf(manager, found, via, not_via) : TextOf(found);
  // The flush matters because a full disk or closed pipe may show only when buffered bytes are
  // written out. An empty text passes, as 0 bytes written equals its size.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return StdoutWriteFailed("managed-by");
  std::fprintf(stderr, "korva managed-by: %s: %zu via, %zu NOT via, of %lld index entries\n",
               manager.c_str(), via, not_via, static_cast<long long>(found.entries));
  return found.callsigns.empty() ? kExitNotFound : kExitOk;
}

}  // namespace tool
}  // namespace korva
