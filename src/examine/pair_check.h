// SPDX-License-Identifier: MIT
// The checks of korva check: whether a data directory will answer lookups
// the way its route list meant.
//
// The directory is only read: the catalogue and the overlay are opened as
// existing files, read only, so a missing overlay is reported, not created
// (a lookup would create it empty). The overlay is read with the library's
// own readers, so the check sees exactly what a lookup sees.
#ifndef KORVA_INSPECT_PAIR_CHECK_H_
#define KORVA_INSPECT_PAIR_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

namespace korva {
namespace inspect {

struct CheckReport {
  std::vector<std::string> facts;     // what was found, for the reader
  std::vector<std::string> errors;    // lookups go wrong
  std::vector<std::string> warnings;  // lookups work but may surprise
  std::int64_t entries_checked = 0;
  // Problems found beyond the first kKeptProblems of their kind: counted,
  // not kept.
  std::int64_t errors_beyond = 0;
  std::int64_t warnings_beyond = 0;
};

const std::size_t kKeptProblems = 1000;

// Checks the catalogue and overlay in `directory` (any separator at its
// end, or none). The files are named in the report under the directory as
// given, with `separator` added when the directory has none at its end and
// no "/" in it (the system's: "/", or on Windows "\\").
void CheckDataDirectory(const std::string& directory, char separator,
                        CheckReport& report);

}  // namespace inspect
}  // namespace korva

#endif  // KORVA_INSPECT_PAIR_CHECK_H_
