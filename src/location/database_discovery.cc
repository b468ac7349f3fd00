// SPDX-License-Identifier: MIT
// KvFindPath: where on this machine does the list live?
//
// The search tries a fixed series of directories and stops at the first
// whose "KORMAN.REC" holds at least one byte: the host program's own
// directory, then, drive by drive from C: to Z:, four fixed directories.
// It reports only; DatabaseDir is never touched here.
#include "location/database_discovery.h"

#include <cstring>
#include <vector>

#include "data/catalogue.h"
#include "location/path_setting.h"
#include "platform/platform.h"

namespace korva {
namespace {

// Put directly behind a drive letter, in the order they are tried. All four
// directories of one drive come before any directory of the next.
const char* const kSearchDirs[] = {
    ":\\KORVA\\",
    ":\\Program Files\\KORVA\\",
    ":\\KORMAN\\",
    ":\\Program Files\\KORMAN\\",
};

bool HoldsCatalogue(const std::string& directory) {
  return FileHasData(directory + kCatalogueName) != 0;
}

// The directory and its NUL: at most 261 bytes, which the host provides.
void WriteDirectory(char* Directory, const std::string& directory) {
  std::memcpy(Directory, directory.c_str(), directory.size() + 1);
}

}  // namespace

std::vector<std::string> FindPathCandidates() {
  // Taken once: a drive that appears or vanishes during the search is not
  // noticed.
  const std::string drives = DriveList();
  std::vector<std::string> candidates;
  candidates.push_back(DirectoryPart(HostProgramPath()));
  for (char letter : drives)
    for (const char* search_dir : kSearchDirs)
      candidates.push_back(std::string(1, letter) + search_dir);
  return candidates;
}

std::int32_t FindDatabasePath(char* Directory) {
  for (const std::string& candidate : FindPathCandidates()) {
    if (HoldsCatalogue(candidate)) {
      WriteDirectory(Directory, candidate);
      return 1;
    }
  }
  // A miss leaves every byte of Directory as the host had it.
  return 0;
}

std::string DriveList() {
  std::string drives;
  // A: and B: are never searched: they were floppy drives, and asking a
  // drive without a medium is slow even with the error dialogs off.
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (DrivePresent(std::string(1, letter)) == 1) drives += letter;
  }
  return drives;
}

std::int32_t DrivePresent(const std::string& Letter) {
  // Only the first character counts. Anything that is not a bit of the
  // 32-bit mask (no character, or one below "A" or past bit 31) names no
  // drive, rather than shifting by a meaningless amount.
  if (Letter.empty()) return 0;
  const int bit = static_cast<unsigned char>(Letter[0]) - 'A';
  if (bit < 0 || bit > 31) return 0;
  // Asked anew every time: the mask follows drives as they come and go.
  return (Os().LogicalDriveMask() >> bit) & 1u;
}

std::int32_t FileHasData(const std::string& FileName) {
  // A name the file system would see cut to its first 255 bytes is not the
  // name asked about: probing the cut name could report, or delete, some
  // other file ("C:\...\KORMAN.R" or a file named like a cut directory).
  // Such a name holds no catalogue, and nothing is opened.
  if (FileName.size() > kMaxFileNameBytes) return 0;

  // A name holding "*" or "?" (in practice a host directory reported in the
  // extended-length form "\\?\C:\...") cannot be opened; it counts as a hit
  // when any file matches it, whatever its size. Nothing is created or
  // deleted on this way.
  if (IsPattern(FileName)) return Os().PatternHasFile(FileName) ? -1 : 0;

  // Shared for reading and writing, so that a host or an installer holding
  // the catalogue open does not hide it. In a writable directory without a
  // catalogue this creates an empty file, removed again below.
  const FileHandle file = Os().OpenOrCreate(FileName, true);
  if (file == kNoFile) return 0;
  const std::int64_t size = Os().FileSize(file);
  Os().Close(file);
  if (size >= 1) return 1;

  // Empty: the file this probe created, or a zero-length catalogue that was
  // already there. Either goes, unless it is hidden, a system file or
  // read-only; the backend keeps those.
  Os().DeleteUnprotected(FileName);
  return 0;
}

}  // namespace korva
