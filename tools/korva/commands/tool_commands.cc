// SPDX-License-Identifier: MIT
#include "tools/korva/commands/tool_commands.h"

#include <cstdio>

namespace korva {
namespace tool {

int PrintHelp(const char* text) {
  std::fputs(text, stdout);
  return kExitOk;
}

int UsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "korva %s: %s\nTry 'korva %s --help'.\n", command,
               message.c_str(), command);
  return kExitUsage;
}

int DataError(const char* command, const std::string& message) {
  std::fprintf(stderr, "korva %s: %s\n", command, message.c_str());
  return kExitDataError;
}

namespace {
// Stays set once a failure is reported, so a command that noticed it and the final
// FinishStandardOutput print one message between them.
bool g_write_failure_reported = false;
}  // namespace

int StdoutWriteFailed(const char* command) {
  if (!g_write_failure_reported) {
    g_write_failure_reported = true;
    // An empty command drops its leading space too, giving "korva: standard output: ...".
    std::fprintf(stderr, "korva%s%s: standard output: write failed\n", *command ? " " : "",
                 command);
  }
  return kExitDataError;
}

int FinishStandardOutput(const std::string& command, int status) {
  // Flushed first, since buffered text may fail only now; ferror then still shows an earlier
  // failed write that this flush would miss.
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return status;
  return StdoutWriteFailed(command.c_str());
}

}  // namespace tool
}  // namespace korva
