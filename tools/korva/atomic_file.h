// SPDX-License-Identifier: MIT
// Whole-file reads for the tool, and the safe replacement of a user's file.
#ifndef KORVA_TOOLS_KORVA_ATOMIC_FILE_H_
#define KORVA_TOOLS_KORVA_ATOMIC_FILE_H_

#include <string>

#include "tools/korva/byte_sink.h"

namespace korva {
namespace tool {

// Reads all of `path` ("-" for standard input). On failure `error` names
// the file and the reason.
bool ReadWholeFile(const std::string& path, std::string& bytes,
                   std::string& error);

// Replaces the file `path` names with what `write` writes, so that
// readers see either the old file or the whole new one, and a failure or
// a power cut at any point leaves the old one:
// - the new file is made beside the old one, exclusively and under a name
//   no one can guess (an existing name, a planted link among them, is
//   never opened), and removed on every failure and on Ctrl+C;
// - its data is flushed before the rename, and the directory after it;
// - a symbolic link stays a link: the file it points to is replaced;
// - the old file's permission bits, owner and group are kept as far as the
//   system lets the user (`warning` then says what could not be kept);
// - a file with more than one name (hard links) is refused, as replacing
//   it would part it from its other names; so is anything but a regular
//   file.
// On failure `error` names the file and the reason, and nothing changed.
bool ReplaceFileSafely(const std::string& path, const FileWriter& write, std::string& error,
                 std::string& warning);

// True when `a` and `b` name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_ATOMIC_FILE_H_
