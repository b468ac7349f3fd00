// SPDX-License-Identifier: MIT
// The second seam to the system, beside platform.h: the file operations of
// the programs that publish and replace files (the packer's publisher and
// the korva tool), not of the library. New files written whole and
// flushed to the disk, bounded reads, renames over existing names,
// removals, directories, a directory lock, and the safe replacement of a
// user's file.
//
// The table has two halves. The system's primitives (open, read some,
// write some, flush, close, rename, remove, what a name is) are function
// pointers that exactly one backend fills in each build (posix/ or
// win32/). The operations made of them (reading a whole file, writing a
// new one, copying, comparing, replacing a user's file, making a
// directory's parents) are member functions written once, for both
// systems, in file_reading.cc, file_writing.cc, file_replacing.cc and
// directories.cc. A test may install a table of its own with
// SetFileSystemForTesting.
//
// Every operation is one attempt. kBusy means another process holds the
// file (on Windows a lookup opens the data files without sharing, and a
// rename over or a removal of a file held open is refused for as long as
// it is held); the caller decides how long to try again. Names are joined
// with "/", which both systems accept.
#ifndef KORVA_PLATFORM_FILE_SYSTEM_H_
#define KORVA_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korva {

enum class FileResult {
  kDone,
  kBusy,    // held by another process: worth trying again shortly
  kAbsent,  // no such file
  kFailed,  // anything else; `reason` says what
};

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

// A lock taken by TryLockFile.
typedef std::intptr_t FileLock;
const FileLock kNoLock = -1;

// A file opened by one of the primitives below, until CloseFile.
typedef std::intptr_t OpenedFile;
const OpenedFile kNotOpened = -1;

// What a name leads to (KindOfPath, links followed) or is (KindOfName).
enum class PathKind { kMissing, kFile, kDirectory, kOther };

// What ReplaceUserFile learns of the file it replaces.
struct ReplacedFile {
  std::string path;       // the name the user gave
  std::string target;     // the file it finally names: links resolved
  std::string directory;  // where `target` is, or is to be
  bool exists = false;
  std::uint64_t names = 1;  // its names (hard links); 0 when they cannot be told
  // Its owner, group and permission bits where the system has them.
  std::int64_t owner = -1, group = -1;
  std::uint32_t mode = 0;
};

// Takes the next `size` bytes; false when they could not be written,
// which stops the writer.
typedef std::function<bool(const char* data, std::size_t size)> ByteSink;
// Writes a whole file into the sink it is given; false when the sink
// failed.
typedef std::function<bool(const ByteSink& sink)> FileWriter;

struct FileSystem {
  // ---- The system's primitives: one backend fills these.

  // Opens an existing regular file to read, letting others read, write
  // and rename it meanwhile (a FIFO does not block the open); `size` is its
  // size. Anything but a regular file is kFailed, "not a regular file".
  FileResult (*OpenFileToRead)(const std::string& path, OpenedFile& file, std::int64_t& size,
                               std::string& reason);

  // Opens what a user names as input to read: a regular file, a pipe (the
  // open waits for its writer) or a device. `size` is the size of a regular
  // file, else -1. kAbsent or kFailed, never kBusy.
  FileResult (*OpenInputToRead)(const std::string& path, OpenedFile& file, std::int64_t& size,
                                std::string& reason);

  // Creates `path`, which must not exist yet (a name that exists, a link
  // among them, is never opened), to write. kAbsent when its directory is
  // missing, else kFailed; never kBusy.
  FileResult (*CreateFileToWrite)(const std::string& path, OpenedFile& file,
                                  std::string& reason);

  // Reads up to `count` bytes (at least 1) from the file's position: `got`
  // is 0 at its end (a pipe whose writer has gone included). False on a
  // read error.
  bool (*ReadSome)(OpenedFile file, char* into, std::size_t count, std::size_t& got,
                   std::string& reason);

  // Writes some of the `size` bytes (at least 1) at `data`: `put` is how
  // many, at least 1. False when none could be written.
  bool (*WriteSome)(OpenedFile file, const char* data, std::size_t size, std::size_t& put,
                    std::string& reason);

  // Flushes what was written to the file to the disk.
  bool (*FlushFile)(OpenedFile file, std::string& reason);

  // Closes the file; false when the system reports that data written
  // could not be kept.
  bool (*CloseFile)(OpenedFile file, std::string& reason);

  // Whether reading a data file's bytes makes a lookup in another process
  // that opens it at that moment fail (Windows: lookups open the data files
  // without sharing). Where it does, the publisher reads them only when it
  // must.
  bool (*ReadsStandInLookupsWay)();

  // See FileStamp; false when `path` is no regular file.
  bool (*StampOfFile)(const std::string& path, FileStamp& stamp);

  // See FileIdentity; false when `path` is no file.
  bool (*IdentityOfFile)(const std::string& path, FileIdentity& identity);

  // Which file or directory `path` leads to, links followed, learnt
  // without data access: FileIdentity's volume and number (`changed` is
  // left 0). False when the name leads nowhere.
  bool (*IdentityOfPath)(const std::string& path, FileIdentity& identity);

  // What `path` leads to, links followed.
  PathKind (*KindOfPath)(const std::string& path);

  // Makes the directory `path`, whose parent exists. kAbsent when the
  // parent is missing, else kFailed with `reason` (an existing name
  // included).
  FileResult (*MakeDirectory)(const std::string& path, std::string& reason);

  // Renames `from` to `to` in one step, replacing `to` when it exists: a
  // process opening `to` by name finds either the old file or the new one.
  // The rename reaches the disk (write-through on Windows).
  FileResult (*RenameReplacing)(const std::string& from, const std::string& to,
                                std::string& reason);

  // Removes a file.
  FileResult (*RemoveFile)(const std::string& path, std::string& reason);

  // Flushes the directory's entries (the renames just made) to the disk.
  // Windows has no such call for a directory: there the renames are
  // written through already.
  void (*SyncDirectory)(const std::string& directory);

  // The names of the files in `directory` that are neither directories
  // nor (natively) symbolic links; false when it cannot be listed.
  bool (*ListFiles)(const std::string& directory, std::vector<std::string>& names);

  // A lock held by one process at a time on the file `path` (a second
  // attempt, from this process too, is kBusy while it is held), released
  // when the process ends in any way (killed included). The lock file is
  // created when missing and removed again by UnlockFile. A name that is a
  // link, or anything but an empty regular file of one name, is never
  // followed, locked or removed: kFailed, and `reason` says what it is.
  FileResult (*TryLockFile)(const std::string& path, FileLock& lock, std::string& reason);
  void (*UnlockFile)(const std::string& path, FileLock lock);

  void (*SleepMilliseconds)(int milliseconds);

  // What ReplaceUserFile is made of (file_replacing.cc has the steps).
  // Learns what `path` finally names (see ReplacedFile). False, with
  // `error` naming `path`, for a link that leads nowhere or a name that is
  // no regular file.
  bool (*LookAtReplaced)(const std::string& path, ReplacedFile& file, std::string& error);
  // Creates a new, empty file in `file.directory` under a name after
  // `prefix` and this process's id that no one can guess, exclusively (an
  // existing name, a planted link among them, is never opened); `name` is
  // its name.
  bool (*CreateTemporaryBeside)(const ReplacedFile& file, const std::string& prefix,
                                std::string& name, OpenedFile& temporary, std::string& reason);
  // From now on removes the file `name` should the run be stopped (Ctrl+C,
  // a signal, the console closing); "" ends that.
  void (*WatchTemporary)(const std::string& name);
  // Gives the new file what the old one had that the system lets this
  // user keep (POSIX: owner, group, permission bits; a new file the mode a
  // created file gets); `warning` says what could not be kept.
  void (*KeepAttributes)(OpenedFile temporary, const ReplacedFile& file, std::string& warning);
  // Puts the temporary in the place of `file.target` in one step (Windows:
  // keeping the old file's attributes and access rights where it can,
  // else saying so on `warning`).
  bool (*PutInPlace)(const std::string& temporary, const ReplacedFile& file,
                     std::string& warning, std::string& reason);

  // The start of the names of ReplaceUserFile's temporaries beside the file
  // `target` (a name with no link left in it): TemporaryPrefix of the
  // file's base name (natively with a dot in front, hiding them) and this
  // host's name.
  std::string (*TemporaryPrefixFor)(const std::string& target);

  // False only when no process with this id runs now on this host.
  bool (*ProcessAlive)(unsigned long process);

  // What the name `path` itself is, a link not followed: kOther for a
  // link (one that leads nowhere included) and for a name the system
  // cannot tell about (a directory in front of it that may not be
  // searched); kMissing only when nothing has the name.
  PathKind (*KindOfName)(const std::string& path);

  // The names of the directories in `directory`, "." and ".." not among
  // them, nor links to directories; false when it cannot be listed.
  bool (*ListDirectories)(const std::string& directory, std::vector<std::string>& names);

  // Removes the directory `path`, which must be empty: kFailed otherwise.
  FileResult (*RemoveEmptyDirectory)(const std::string& path, std::string& reason);

  // Renames the file or directory `from` to `to` in one step, only while
  // nothing has the name `to` (a link included): an existing `to` is never
  // replaced, and the rename is kFailed. kAbsent when `from` is missing.
  FileResult (*RenameToNewName)(const std::string& from, const std::string& to,
                                std::string& reason);

  // A second handle to this process's standard input, until CloseFile
  // closes it (standard input itself stays open): its bytes as they come,
  // every CR and Ctrl+Z byte kept (no text mode). kFailed, with `reason`,
  // when the process has none.
  FileResult (*OpenStandardInput)(OpenedFile& file, std::string& reason);

  // ---- Made of the primitives, for both systems alike.

  // Reading (file_reading.cc). Files are read in pieces of 64 KiB.

  // Reads all of an existing regular file, letting others read it too. A
  // file of more than `most` bytes is not read: kFailed, and `reason` says
  // how large it is; so is one that grows past `most` while it is read.
  FileResult ReadWholeFile(const std::string& path, std::int64_t most, std::string& bytes,
                           std::string& reason) const;

  // Reads all of what a user names as input, in large pieces and to its
  // end: a regular file (into room of its size), a pipe or a device.
  // `reason` stands after the name: "is a directory", "cannot be opened
  // (...)" or "read failed".
  FileResult ReadInput(const std::string& path, std::string& bytes, std::string& reason) const;

  // Opens what a user names as input to be read in pieces (ReadUpTo) and
  // closed (CloseFile), however large: a regular file, a pipe or a device.
  // `size` as OpenInputToRead's; `reason` as ReadInput's.
  FileResult OpenInput(const std::string& path, OpenedFile& file, std::int64_t& size,
                       std::string& reason) const;

  // Reads at most the first `count` bytes of an existing regular file.
  FileResult ReadFileStart(const std::string& path, std::size_t count, std::string& bytes,
                           std::string& reason) const;

  // Whether an existing regular file holds exactly `bytes`, read in pieces
  // (the sizes first), never whole.
  FileResult FileHolds(const std::string& path, const std::string& bytes, bool& same,
                       std::string& reason) const;

  // Size of an existing regular file (its stamp's), or -1.
  std::int64_t SizeOfFile(const std::string& path) const;

  // Up to `count` bytes from the file's position into `into`; fewer only
  // at its end. False on a read error.
  bool ReadUpTo(OpenedFile file, char* into, std::size_t count, std::size_t& got,
                std::string& reason) const;

  // Writing (file_writing.cc).

  // Creates `path`, which must not exist yet, writes `bytes`, flushes them
  // to the disk and closes the file. A failure part way removes the file.
  FileResult WriteNewFile(const std::string& path, const std::string& bytes,
                          std::string& reason) const;

  // Copies an existing regular file into `to`, which must not exist yet, in
  // pieces, flushed to the disk; a failure part way removes `to`.
  FileResult CopyToNewFile(const std::string& from, const std::string& to,
                           std::string& reason) const;

  // All `size` bytes at `data` into the file; false when they could not
  // all be written.
  bool WriteAll(OpenedFile file, const char* data, std::size_t size, std::string& reason) const;

  // Replacing (file_replacing.cc).

  // Replaces the file `path` names with what `write` writes, so that
  // readers see either the old file or the whole new one, and a failure or
  // a power cut at any point leaves the old one:
  // - the new file is made beside the old one, exclusively and under a name
  //   no one can guess (an existing name, a planted link among them, is
  //   never opened), named after TemporaryPrefixFor(path) and removed on
  //   every failure and on Ctrl+C; those left by runs that were killed are
  //   removed first (RemoveAbandonedTemporaries);
  // - its data is flushed before the rename, and the directory after it;
  // - a symbolic link stays a link: the file it points to is replaced;
  // - the old file's permission bits, owner and group (on Windows its
  //   attributes and access rights) are kept as far as the system lets the
  //   user (`warning` then says what could not be kept);
  // - a file with more than one name (hard links) is refused, as replacing
  //   it would part it from its other names; so is anything but a regular
  //   file.
  // On failure `error` names the file and the reason, and nothing changed.
  bool ReplaceUserFile(const std::string& path, const FileWriter& write, std::string& error,
                       std::string& warning) const;

  // Directories and names (directories.cc).

  // Makes the directory `path` and every missing one in front of it; kDone
  // also when it is a directory already.
  FileResult MakeDirectories(const std::string& path, std::string& reason) const;

  // Removes the directory `path` with the files and directories in it, to
  // any depth; links are never followed (`path` itself a link, or anything
  // but a directory, is kFailed). Anything else in it (natively a link) is
  // left, and so are the directories it is in: kFailed. kAbsent when
  // nothing has the name `path`.
  FileResult RemoveDirectoryTree(const std::string& path, std::string& reason) const;

  // True when `a` and `b` lead to the same existing file or directory
  // (by one name, through links, or spelled otherwise); false when either
  // leads nowhere.
  bool SameFileOrDirectory(const std::string& a, const std::string& b) const;
};

// The backend compiled into this build (posix or win32).
extern const FileSystem kNativeFileSystem;

// The table the publisher and the tool call through: the build's backend
// unless a test installed another.
const FileSystem& Files();

// Installs `files` (nullptr restores the native backend). For tests.
void SetFileSystemForTesting(const FileSystem* files);

// The directory in front of the last component of `path`, either
// separator taken, a root kept as it is written ("/", "C:\" with its
// separator); "" when there is none: a name in the current directory, or
// a root itself.
std::string ParentDirectory(const std::string& path);

// Temporary files beside a replaced file are named
// TemporaryPrefix(base, host) + process id + "-" + 6 to 16 letters or
// digits (+ ".tmp"), so that a later run on the same host can tell the
// ones whose process is gone (killed before it could remove them) and
// remove those, and never a file of a run still going nor a user's file.
std::string TemporaryPrefix(const std::string& base, const std::string& host);

// The process id in `name` when it is such a temporary name after `prefix`.
bool ProcessOfTemporary(const std::string& name, const std::string& prefix,
                        unsigned long& process);

// Removes the files in `directory` (ListFiles) named after `prefix` whose
// process is not alive; says on `note` what it removed.
void RemoveAbandonedTemporaries(const std::string& directory, const std::string& prefix,
                                bool (*alive)(unsigned long process), std::string& note);

}  // namespace korva

#endif  // KORVA_PLATFORM_FILE_SYSTEM_H_
