// SPDX-License-Identifier: MIT
// The one seam between the library and the operating system.
//
// Everything above src/platform is platform-free: it reaches files, the
// current directory, the host program's path, the drive mask, the
// environment and the user's home directory only through the table below. Exactly one backend fills the table in each
// build (posix/ for the native library, win32/ for KORVA32.DLL); a test may
// install a table of its own (a recording or failing one) with
// SetPlatformForTesting.
//
// File names are byte strings in the host's single-byte code page, with
// backslash as the directory separator. Every operation that takes a name
// first passes it through FileSystemName: a name is cut to its first 255
// bytes, and a name holding "*" or "?" is refused by every open.
#ifndef KORVA_PLATFORM_PLATFORM_H_
#define KORVA_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace korva {

// An open file as the backend knows it. kNoFile stands for a file that did
// not open; every operation accepts it and does nothing with it.
typedef std::intptr_t FileHandle;
const FileHandle kNoFile = -1;

// A file's bytes mapped into memory for reading, as MapForReading made it.
// `bytes` is null exactly when nothing is mapped (a view of an empty file
// included); `system` is the backend's own record of the mapping.
struct MappedView {
  const std::uint8_t* bytes = nullptr;
  std::int64_t size = 0;
  std::intptr_t system = 0;
};

// Every open below that is refused only because someone else holds the
// file (a sharing violation on Windows, a lock natively) is tried again
// through the schedule of held_file_retry.h before it fails; no other
// outcome waits.
struct Platform {
  // Opens an existing file for reading only, without sharing: fails when
  // the file is absent or held open by anyone. Never creates a file.
  // Used for the catalogue.
  FileHandle (*OpenExistingExclusive)(const std::string& name);

  // Opens a file for reading and writing, creating it empty when it is
  // absent; when that open is refused, tries once more the same way for
  // reading only. With share_read_write false nobody else may hold the file
  // while it is open (the overlay); with true, other readers and writers
  // may (the discovery probe).
  FileHandle (*OpenOrCreate)(const std::string& name, bool share_read_write);

  // Size in bytes; 0 for kNoFile.
  std::int64_t (*FileSize)(FileHandle file);

  // Reads up to `count` bytes from the file's current position, advancing
  // it; returns the number of bytes read, 0 at the end or on failure.
  std::size_t (*ReadNext)(FileHandle file, void* buffer, std::size_t count);

  // Reads `count` bytes at `position`, the byte offset + 1. Bytes past
  // the end of the file arrive as 0x00. With kNoFile or a position below 1 the
  // buffer keeps its earlier bytes. Nothing is reported.
  void (*ReadAt)(FileHandle file, std::int64_t position, void* buffer,
                 std::size_t count);

  // Closes the file; does nothing for kNoFile.
  void (*Close)(FileHandle file);

  // Deletes the file unless it is hidden, a system file or read-only.
  void (*DeleteUnprotected)(const std::string& name);

  // True when at least one directory entry that is not a directory matches
  // `pattern`, a name holding "*" or "?". Opens nothing.
  bool (*PatternHasFile)(const std::string& pattern);

  // Makes `directory` the process's current directory; on failure the
  // current directory stays as it was and false comes back.
  bool (*SetCurrentDir)(const std::string& directory);

  // The full path of the host process's executable, at most 260 bytes, or
  // empty when the system reports none.
  std::string (*HostExecutablePath)();

  // Bit n set when the drive with letter A + n is present.
  std::uint32_t (*LogicalDriveMask)();

  // Switch the system's critical-error and open-file error dialogs off and
  // return the previous mode; RestoreErrorMode puts it back. The library
  // brackets each export call with the pair, so that every file-system
  // call inside runs with the dialogs off.
  std::uint32_t (*QuietErrorMode)();
  void (*RestoreErrorMode)(std::uint32_t previous);

  // `directory`, a relative directory text, made absolute against the
  // process's current directory at the time of the call, as the system
  // resolves a relative name (GetFullPathNameA on Windows; the current
  // directory, a separator and the text natively). A text that ends in a
  // backslash keeps it. Empty when the system cannot tell (no current
  // directory, a result too long): the caller then keeps the text as it was.
  std::string (*AbsoluteDirectory)(const std::string& directory);

  // Opens an existing file for reading only and shares it with everyone:
  // while it is open others may read and write it and delete it (the open
  // file keeps its bytes), and the open takes no lock that a lookup in
  // another process could meet. (Windows still refuses to rename another
  // file over one that is open or mapped; POSIX allows it, and the open
  // file keeps the old bytes.) Never creates a file. Used by the handle interface, which reads its files
  // from one snapshot for as long as a list stays open.
  FileHandle (*OpenShared)(const std::string& name);

  // True when the process would open no file right now for want of
  // descriptors or handles (its own limit or the system's): asked after an
  // open failed, to tell that failure from a missing or unreadable file.
  // It tries one open of something always there and closes it again.
  bool (*NoFilesLeft)();

  // Maps all FileSize(file) bytes of the open `file` for reading. The view
  // stays valid after the file is closed, until UnmapView; it shows the
  // file's bytes, so a file rewritten in place may show the new ones (and
  // one cut short in place may make reads of what it lost fault: files
  // are published by replacing them). A file of size 0 maps nothing and
  // succeeds. Returns false when the system cannot map the file, which is
  // then read with ReadAt instead; `view` is then left empty.
  bool (*MapForReading)(FileHandle file, MappedView& view);

  // Ends a view made by MapForReading and empties `view`; does nothing for
  // an empty one.
  void (*UnmapView)(MappedView& view);

  // Like QuietErrorMode and RestoreErrorMode, for the calling thread only:
  // calls that must leave the rest of the process as it was (the handle
  // interface) bracket their file-system calls with this pair.
  std::uint32_t (*QuietThreadErrorMode)();
  void (*RestoreThreadErrorMode)(std::uint32_t previous);

  // True when the environment variable `name` is set, its text (perhaps
  // empty) then in `value`; false, with `value` emptied, when it is not
  // set. Used by the data-directory search (KORVA_DIR, XDG_DATA_HOME, ...).
  bool (*EnvironmentValue)(const std::string& name, std::string& value);

  // The user's home directory as an absolute path without a final
  // separator ("/home/op"; natively $HOME when it is absolute, else the
  // user database's entry), or empty when the system knows none.
  std::string (*HomeDirectory)();

  // True where a user's data belongs in the per-user and system-wide data
  // directories of the freedesktop base-directory rules ($XDG_DATA_HOME,
  // $XDG_DATA_DIRS): natively. False on Windows, where a list lives beside
  // the program or where KORVA_DIR says.
  bool (*HasSharedDataDirectories)();
};

// The backend compiled into this build (posix or win32): a table made
// before any code runs, so that reaching it costs no test of whether it is
// made yet.
extern const Platform kNativePlatform;

// The table the library calls through, set by SetPlatformForTesting.
extern const Platform* g_current_platform;

// The table the library calls through: the build's backend unless a test
// installed another. Every read of a lookup passes here, so it is one load.
inline const Platform& Os() { return *g_current_platform; }

// Closes `file` when the scope ends, however it ends (an exception from a
// reader included), and leaves kNoFile in it. The core lets go of every
// file it opens through one of these.
class FileGuard {
 public:
  explicit FileGuard(FileHandle& file) : file_(file) {}
  ~FileGuard() {
    Os().Close(file_);
    file_ = kNoFile;
  }
  FileGuard(const FileGuard&) = delete;
  FileGuard& operator=(const FileGuard&) = delete;

 private:
  FileHandle& file_;
};

// The backend compiled into this build (posix or win32).
inline const Platform& NativePlatform() { return kNativePlatform; }

// Installs `platform` (nullptr restores the native backend). For tests.
void SetPlatformForTesting(const Platform* platform);

// The longest name handed to the file system; longer ones are cut to this.
const std::size_t kMaxFileNameBytes = 255;

// The name handed to the file system: `name` cut to its first 255 bytes.
std::string FileSystemName(const std::string& name);

// True when `name` holds "*" or "?", which no open accepts.
bool IsPattern(const std::string& name);

// True when the `length` bytes at `name` hold "*" or "?".
bool HasPatternCharacter(const char* name, std::size_t length);

}  // namespace korva

#endif  // KORVA_PLATFORM_PLATFORM_H_
