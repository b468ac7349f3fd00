// Whole-file reads and writes for the tool, with replacement by rename.
#ifndef KORVA_TOOLS_KORVA_ATOMIC_FILE_H_
#define KORVA_TOOLS_KORVA_ATOMIC_FILE_H_

#include <string>

namespace korva {
namespace tool {

// Reads all of `path` ("-" for standard input). On failure `error` names
// the file and the reason.
bool ReadWholeFile(const std::string& path, std::string& bytes,
                   std::string& error);

// Writes `bytes` to a new file beside `path` and renames it over `path`,
// so that readers see either the old file or the whole new one, and a
// failure part way leaves `path` untouched. An existing file keeps its
// permission bits.
bool ReplaceFile(const std::string& path, const std::string& bytes,
                 std::string& error);

// True when `a` and `b` name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_ATOMIC_FILE_H_
