// SPDX-License-Identifier: MIT
// The file operations of a publisher replacing data files that lookups in
// other processes are reading: new files written whole and flushed to the
// disk, renames over existing names, removals, a directory lock. Used by
// the packer, not by the library.
//
// Every operation is one attempt. kBusy means another process holds the
// file (on Windows a lookup opens the data files without sharing, and a
// rename over or a removal of a file held open is refused for as long as
// it is held); the caller decides how long to try again. Names are joined
// with "/", which both systems accept.
#ifndef KORVA_PLATFORM_PUBLISHING_FILES_H_
#define KORVA_PLATFORM_PUBLISHING_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace korva {
namespace publish {

enum class FileResult {
  kDone,
  kBusy,    // held by another process: worth trying again shortly
  kAbsent,  // no such file
  kFailed,  // anything else; `reason` says what
};

// Creates `path`, which must not exist yet, writes `bytes`, flushes them
// to the disk and closes the file. A failure part way removes the file.
FileResult WriteNewFile(const std::string& path, const std::string& bytes,
                        std::string& reason);

// Reads all of an existing regular file, letting others read it too. A
// file of more than `most` bytes is not read: kFailed, and `reason` says
// how large it is.
FileResult ReadWholeFile(const std::string& path, std::int64_t most, std::string& bytes,
                         std::string& reason);

// Reads at most the first `count` bytes of an existing regular file.
FileResult ReadFileStart(const std::string& path, std::size_t count, std::string& bytes,
                         std::string& reason);

// Whether an existing regular file holds exactly `bytes`, read in pieces
// (the sizes first), never whole.
FileResult FileHolds(const std::string& path, const std::string& bytes, bool& same,
                     std::string& reason);

// Copies an existing regular file into `to`, which must not exist yet, in
// pieces, flushed to the disk; a failure part way removes `to`.
FileResult CopyToNewFile(const std::string& from, const std::string& to,
                         std::string& reason);

// Whether reading a data file's bytes makes a lookup in another process
// that opens it at that moment fail (Windows: lookups open the data files
// without sharing). Where it does, the publisher reads them only when it
// must.
bool ReadsStandInLookupsWay();

// Size of an existing file, or -1.
std::int64_t SizeOfFile(const std::string& path);

// A regular file's size and time of last change, learnt without opening
// it: on Windows an open with data access, even a shared one, makes a
// lookup's unshared open of the same file fail for as long as it lasts.
struct FileStamp {
  std::int64_t size = -1;
  std::int64_t modified = 0;  // in the system's own units
  bool operator==(const FileStamp& other) const {
    return size == other.size && modified == other.modified;
  }
};
bool StampOfFile(const std::string& path, FileStamp& stamp);

// Which file a name leads to, learnt without data access (a lookup's
// unshared open is not disturbed): the volume and the file's number on it,
// and the time its entry last changed where the system keeps one. A file
// renamed over the name, whatever its size and times, has another number.
struct FileIdentity {
  std::uint64_t volume = 0, number = 0;
  std::int64_t changed = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && number == other.number && changed == other.changed;
  }
};
bool IdentityOfFile(const std::string& path, FileIdentity& identity);

// Renames `from` to `to` in one step, replacing `to` when it exists: a
// process opening `to` by name finds either the old file or the new one.
// The rename reaches the disk (write-through on Windows).
FileResult RenameReplacing(const std::string& from, const std::string& to,
                           std::string& reason);

// Removes a file.
FileResult RemoveFile(const std::string& path, std::string& reason);

// Flushes the directory's entries (the renames just made) to the disk.
// Windows has no such call for a directory: there the renames are written
// through already.
void SyncDirectory(const std::string& directory);

// The names of the regular files in `directory`; false when it cannot be
// listed.
bool ListFiles(const std::string& directory, std::vector<std::string>& names);

// A lock held by one process at a time on the file `path`, released when
// the process ends in any way (killed included). The lock file is created
// when missing and removed again by UnlockFile. A name that is a link, or
// anything but an empty regular file of one name, is never followed,
// locked or removed: kFailed, and `reason` says what it is.
typedef std::intptr_t FileLock;
const FileLock kNoLock = -1;
FileResult TryLockFile(const std::string& path, FileLock& lock,
                       std::string& reason);
void UnlockFile(const std::string& path, FileLock lock);

void SleepMilliseconds(int milliseconds);

}  // namespace publish
}  // namespace korva

#endif  // KORVA_PLATFORM_PUBLISHING_FILES_H_
