// SPDX-License-Identifier: MIT
#include "tools/korva/tool_commands.h"

#include <cstdio>

namespace korva {
namespace tool {

// Prints with fputs, so percent signs stay literal and no newline is appended.
int PrintHelp(const char* text) {
  std::fputs(text, stdout);
  return kExitOk;
}

int UsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "korva %s: %s\nTry 'korva %s --help'.\n", command,
               message.c_str(), command);
  return kExitUsage;
}

// Differs from UsageError in its exit code and in leaving out the --help hint; both write to
// stderr, keeping stdout clear.
int DataError(const char* command, const std::string& message) {
  std::fprintf(stderr, "korva %s: %s\n", command, message.c_str());
  return kExitDataError;
}

}  // namespace tool
}  // namespace korva
