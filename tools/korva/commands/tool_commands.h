// SPDX-License-Identifier: MIT
// The subcommands of the korva tool that reach the library, and what they
// share: exit statuses, help and error reporting.
#ifndef KORVA_TOOLS_KORVA_COMMANDS_TOOL_COMMANDS_H_
#define KORVA_TOOLS_KORVA_COMMANDS_TOOL_COMMANDS_H_

#include <string>
#include <vector>

namespace korva {
namespace tool {

// Exit statuses of every subcommand.
const int kExitOk = 0;         // found, or done
const int kExitNotFound = 1;   // a callsign or the data directory not found
const int kExitDataError = 2;  // usage error, unusable data, I/O failure
const int kExitUsage = 2;

// Each takes the words after its own name.
int RunLookup(const std::vector<std::string>& args);
int RunFind(const std::vector<std::string>& args);
int RunCheck(const std::vector<std::string>& args);
int RunAdif(const std::vector<std::string>& args);
int RunPack(const std::vector<std::string>& args);
int RunDump(const std::vector<std::string>& args);
int RunUnpack(const std::vector<std::string>& args);
int RunHarvest(const std::vector<std::string>& args);
int RunManagedBy(const std::vector<std::string>& args);
int RunKeygen(const std::vector<std::string>& args);
int RunRelease(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunUpdate(const std::vector<std::string>& args);

// Writes help to stdout; returns kExitOk.
int PrintHelp(const char* text);
// "korva COMMAND: MESSAGE" and a pointer to --help on stderr; kExitUsage.
int UsageError(const char* command, const std::string& message);
// "korva COMMAND: MESSAGE" on stderr; kExitDataError.
int DataError(const char* command, const std::string& message);

// "korva COMMAND: standard output: write failed" on stderr, once a run
// however often it is called; kExitDataError. For a command that notices
// a failed write itself (and may stop early).
int StdoutWriteFailed(const char* command);

// What every run ends with: standard output flushed, and a write to it
// that failed at any time (a full disk, a closed pipe's reader gone, a
// device that refuses) reported with StdoutWriteFailed, unless that was
// done already, and the status turned into kExitDataError. `command` is
// the command's name, or "" for the tool's own --help and --version.
int FinishStandardOutput(const std::string& command, int status);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_COMMANDS_TOOL_COMMANDS_H_
