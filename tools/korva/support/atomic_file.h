// SPDX-License-Identifier: MIT
// The tool's whole-file reads of what a user names ("-" for standard
// input), and whether two names lead to one file. Files are replaced
// through the system seam's ReplaceUserFile (platform/file_system.h).
#ifndef KORVA_TOOLS_KORVA_SUPPORT_ATOMIC_FILE_H_
#define KORVA_TOOLS_KORVA_SUPPORT_ATOMIC_FILE_H_

#include <string>

namespace korva {
namespace tool {

// Reads all of `path` ("-" for standard input). On failure `error` names
// the file and the reason.
bool ReadWholeFile(const std::string& path, std::string& bytes,
                   std::string& error);

// True when `a` and `b` name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_ATOMIC_FILE_H_
