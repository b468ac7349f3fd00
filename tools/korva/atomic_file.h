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
//   never opened), and removed on every failure and on Ctrl+C; one left
//   by a run that was killed is removed by the next run on that file;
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

// Temporary files beside a replaced file are named
// TemporaryPrefix(base, host) + process id + "-" + random letters (+ a
// suffix), so that a later run on the same host can tell the ones whose
// process is gone (killed before it could remove them) and remove those,
// and never a file of a run still going nor a user's file.
std::string TemporaryPrefix(const std::string& base, const std::string& host);
// The process id in `name` when it is such a temporary name after `prefix`.
bool ProcessOfTemporary(const std::string& name, const std::string& prefix,
                        unsigned long& process);
// Removes the regular files in `directory` named after `prefix` whose
// process is not alive; says on `note` what it removed.
void RemoveAbandonedTemporaries(const std::string& directory, const std::string& prefix,
                                bool (*alive)(unsigned long process), std::string& note);

// True when `a` and `b` name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_ATOMIC_FILE_H_
