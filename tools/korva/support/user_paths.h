// SPDX-License-Identifier: MIT
// The paths a user gives the tool, made to mean what they mean in the
// user's shell.
//
// A lookup makes the data directory the process's current directory, so a
// relative path the tool opens after the first lookup would be taken from
// inside the data directory. Every path the user names (data directory,
// input, output) is therefore made absolute against the directory the tool
// was started from, before the first lookup.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_USER_PATHS_H_
#define KORVA_TOOLS_KORVA_SUPPORT_USER_PATHS_H_

#include <string>

namespace korva {
namespace tool {

// `path` made absolute against the current directory; "" and "-" (standard
// input or output) stay as they are, and so does a path that already
// starts at a root (or a drive letter and a separator).
std::string AbsoluteUserPath(const std::string& path);

// True when `output` would land on one of the data files a lookup in
// `data_dir` uses (the catalogue, or the overlay it names), whether by its
// name, in any letter case, or as another name of the same file.
bool IsDataFileInUse(const std::string& output, const std::string& data_dir);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_USER_PATHS_H_
