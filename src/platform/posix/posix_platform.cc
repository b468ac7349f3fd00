// SPDX-License-Identifier: MIT
// The system services on POSIX, for the native build.
//
// Names arrive as the library builds them for Windows: backslash and slash
// both separate directories, and a name matches an existing entry of any
// letter case when no entry has its exact case, as on Windows. There are no
// drive letters: the drive mask is empty.
//
// Where POSIX has no equivalent of a Windows service, this backend does the
// nearest thing, as said at each operation:
// - Share modes: an open "without sharing" takes an exclusive flock on the
//   file and fails when anyone holds a lock on it; a shared open takes a
//   shared flock. This keeps two Korva lookups (in one process or in two)
//   from holding the catalogue or the overlay at once, as Windows does;
//   a program that does not use flock is not kept out. An open refused
//   only because someone else holds such a lock is tried again for a few
//   milliseconds (held_file_retry.h) before it counts as refused.
// - Hidden and system files do not exist; a read-only file is one the
//   process may not write (access W_OK fails), and it is never deleted.
#include <dirent.h>
#include <pwd.h>
#include <stdlib.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/held_file_retry.h"
#include "platform/platform.h"

namespace korva {
namespace {

// Splits a Windows-style name into its components and resolves each one
// against the file system: the exact name when it exists, else the first
// entry of the directory whose name differs only in ASCII letter case.
// A component that matches nothing is kept as written, so that a file can
// be created under it.
std::string ResolveName(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);

  std::string resolved = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string candidate = resolved + parts[i];
    struct stat st;
    if (parts[i] != "." && parts[i] != ".." &&
        lstat(candidate.c_str(), &st) != 0) {
      DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str());
      if (dir) {
        while (struct dirent* entry = readdir(dir)) {
          if (strcasecmp(entry->d_name, parts[i].c_str()) == 0) {
            candidate = resolved + entry->d_name;
            break;
          }
        }
        closedir(dir);
      }
    }
    resolved = candidate;
    if (i + 1 < parts.size()) resolved += '/';
  }
  if (resolved.empty() && absolute) resolved = "/";
  // A name that ended in a separator names a directory.
  if (!name.empty() && (name.back() == '/' || name.back() == '\\') &&
      !resolved.empty() && resolved.back() != '/')
    resolved += '/';
  return resolved;
}

// The POSIX path for a name, or "" when the name is refused.
std::string PathFor(const std::string& name) {
  std::string cut = FileSystemName(name);
  if (cut.empty() || IsPattern(cut)) return "";
  return ResolveName(cut);
}

// A name handed to the file system as it is written: cut to 255 bytes,
// slashes for backslashes, NUL-ended, on the stack.
struct DirectPath {
  char text[256];
  std::size_t length = 0;
};

// The name as written, with slashes for backslashes and nothing looked
// up; false when the name is refused. Opens try it first: it is the usual
// case and costs nothing beyond the open itself, while matching the letter
// case costs a look at every directory on the way.
bool DirectPathFor(const std::string& name, DirectPath& path) {
  const std::size_t length = std::min<std::size_t>(name.size(), kMaxFileNameBytes);
  if (length == 0 || HasPatternCharacter(name.data(), length)) return false;
  std::memcpy(path.text, name.data(), length);
  path.text[length] = '\0';
  path.length = length;
  char* const end = path.text + length;
  for (char* p = path.text;
       (p = static_cast<char*>(std::memchr(p, '\\', static_cast<std::size_t>(end - p))));)
    *p++ = '/';
  return true;
}

// True when the last call failed because the name names nothing, so that
// the name matched in another letter case is worth a try.
bool NamedNothing() { return errno == ENOENT || errno == ENOTDIR; }

// Opens and locks; closes again when the lock is refused. O_NONBLOCK keeps
// the open of a FIFO that happens to bear a data file's name from waiting
// for a writer for ever; on regular files it changes nothing. A directory,
// FIFO or device that opens is not refused here: FileSize counts it as 0
// bytes, which every caller treats as a file with nothing in it, so it
// ends as an absent one would, and the open costs no extra fstat. `absent`
// tells whether the open failed because the name names nothing, `held`
// whether the lock was refused because someone else holds one.
FileHandle OpenLocked(const char* path, int flags, int lock, bool& absent,
                      bool& held) {
  absent = false;
  int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    absent = NamedNothing();
    return kNoFile;
  }
  if (flock(fd, lock | LOCK_NB) != 0) {
    held = errno == EWOULDBLOCK;
    close(fd);
    return kNoFile;
  }
  return fd;
}

FileHandle OpenExistingExclusive(const std::string& name) {
  DirectPath path;
  if (!DirectPathFor(name, path)) return kNoFile;
  return OpenWaitingForHolder([&](bool& held) {
    bool absent = false;
    FileHandle file = OpenLocked(path.text, O_RDONLY, LOCK_EX, absent, held);
    if (file == kNoFile && absent)
      file = OpenLocked(PathFor(name).c_str(), O_RDONLY, LOCK_EX, absent, held);
    return file;
  });
}

// The exact name is opened without O_CREAT first, so that a file whose
// name differs only in letter case is found before an empty one is made.
FileHandle OpenOrCreateOnce(const DirectPath& direct, const std::string& name,
                            int lock, bool& held) {
  bool absent = false;
  FileHandle file = OpenLocked(direct.text, O_RDWR, lock, absent, held);
  if (file == kNoFile && !absent && !held)
    file = OpenLocked(direct.text, O_RDONLY, lock, absent, held);
  if (file != kNoFile || !absent) return file;
  const std::string path = PathFor(name);
  file = OpenLocked(path.c_str(), O_RDWR | O_CREAT, lock, absent, held);
  if (file == kNoFile && !held)
    file = OpenLocked(path.c_str(), O_RDONLY | O_CREAT, lock, absent, held);
  return file;
}

FileHandle OpenOrCreate(const std::string& name, bool share_read_write) {
  DirectPath direct;
  if (!DirectPathFor(name, direct)) return kNoFile;
  const int lock = share_read_write ? LOCK_SH : LOCK_EX;
  return OpenWaitingForHolder([&](bool& held) {
    return OpenOrCreateOnce(direct, name, lock, held);
  });
}

// No flock, so that a list held open for a long time never keeps a
// lookup of the exports (in this process or another) from its files.
FileHandle OpenShared(const std::string& name) {
  DirectPath direct;
  if (!DirectPathFor(name, direct)) return kNoFile;
  int fd = open(direct.text, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && NamedNothing()) {
    const std::string path = PathFor(name);
    if (!path.empty()) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  }
  return fd < 0 ? kNoFile : fd;
}

// The root directory opens for anyone; only a lack of descriptors keeps
// it shut.
bool NoFilesLeft() {
  const int fd = open("/", O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == EMFILE || errno == ENFILE;
}

// Only a regular file has a size here: anything else that opened reads as
// empty (see OpenLocked).
std::int64_t FileSize(FileHandle file) {
  struct stat st;
  if (file == kNoFile || fstat(static_cast<int>(file), &st) != 0 ||
      !S_ISREG(st.st_mode))
    return 0;
  return st.st_size;
}

std::size_t ReadNext(FileHandle file, void* buffer, std::size_t count) {
  if (file == kNoFile) return 0;
  for (;;) {
    ssize_t got = read(static_cast<int>(file), buffer, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

void ReadAt(FileHandle file, std::int64_t position, void* buffer,
            std::size_t count) {
  if (file == kNoFile || position < 1) return;
  char* out = static_cast<char*>(buffer);
  const int fd = static_cast<int>(file);
  const off_t offset = static_cast<off_t>(position - 1);
  // Usually the first read brings every byte.
  ssize_t got = pread(fd, out, count, offset);
  if (got >= 0 && static_cast<std::size_t>(got) == count) return;
  std::size_t done = 0;
  for (;;) {
    if (got > 0) {
      done += static_cast<std::size_t>(got);
      if (done == count) return;
    } else if (got == 0 || errno != EINTR) {
      break;
    }
    got = pread(fd, out + done, count - done, offset + static_cast<off_t>(done));
  }
  // Past the end of the file (or after a failed read) the bytes are zeros.
  std::memset(out + done, 0, count - done);
}

void Close(FileHandle file) {
  if (file != kNoFile) close(static_cast<int>(file));
}

// A shared mapping: the pages are the system's file cache, so a list of
// any size costs the process no memory of its own. (A private mapping
// would be no safer: its pages are the same until written.)
bool MapForReading(FileHandle file, MappedView& view) {
  view = MappedView();
  const std::int64_t size = FileSize(file);
  if (size == 0) return file != kNoFile;
  if (static_cast<std::uint64_t>(size) > SIZE_MAX) return false;
  void* bytes = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ,
                     MAP_SHARED, static_cast<int>(file), 0);
  if (bytes == MAP_FAILED) return false;
  view.bytes = static_cast<const std::uint8_t*>(bytes);
  view.size = size;
  return true;
}

void UnmapView(MappedView& view) {
  if (view.bytes)
    munmap(const_cast<std::uint8_t*>(view.bytes),
           static_cast<std::size_t>(view.size));
  view = MappedView();
}

void DeleteUnprotected(const std::string& name) {
  std::string path = PathFor(name);
  if (path.empty()) return;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Read-only: the process may not write the file. (Root may write
  // anything; it is then judged by the file's write bits.)
  if (access(path.c_str(), W_OK) != 0 ||
      (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return;
  unlink(path.c_str());
}

char FoldCase(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Matches `name` against a Windows pattern: "*" any run, "?" one
// character, letters in any case. Greedy with one resume point, so that a
// pattern full of stars costs at most length times length steps, not an
// exponential search.
bool MatchesPattern(const char* pattern, const char* name) {
  const char* star = nullptr;  // the last "*" seen
  const char* resume = nullptr;  // where the name goes on after it
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern != '\0' &&
               (*pattern == '?' || FoldCase(*pattern) == FoldCase(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool PatternHasFile(const std::string& pattern) {
  std::string cut = FileSystemName(pattern);
  size_t slash = cut.find_last_of("/\\");
  std::string dir_name =
      slash == std::string::npos ? "." : ResolveName(cut.substr(0, slash + 1));
  std::string leaf = slash == std::string::npos ? cut : cut.substr(slash + 1);
  if (dir_name.empty()) dir_name = "/";
  if (IsPattern(dir_name)) return false;  // patterns only in the last part
  DIR* dir = opendir(dir_name.c_str());
  if (!dir) return false;
  bool found = false;
  while (struct dirent* entry = readdir(dir)) {
    if (!MatchesPattern(leaf.c_str(), entry->d_name)) continue;
    std::string full = dir_name;
    if (full.back() != '/') full += '/';
    full += entry->d_name;
    struct stat st;
    if (stat(full.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// True when the absolute `path` names the current directory as getcwd
// spells it (no symbolic link, "." or ".." on the way, one trailing slash
// or none): asking costs about half of what changing the directory does.
bool IsCurrentDir(const DirectPath& path) {
  if (path.length == 0 || path.text[0] != '/') return false;
  std::size_t wanted = path.length;
  while (wanted > 1 && path.text[wanted - 1] == '/') --wanted;
  char current[4096];
  return getcwd(current, sizeof current) != nullptr &&
         std::strlen(current) == wanted &&
         std::memcmp(current, path.text, wanted) == 0;
}

// Every lookup makes the data directory current; usually it already is.
bool SetCurrentDir(const std::string& directory) {
  DirectPath path;
  if (!DirectPathFor(directory, path)) return false;
  if (IsCurrentDir(path) || chdir(path.text) == 0) return true;
  return NamedNothing() && chdir(PathFor(directory).c_str()) == 0;
}

// The executable's path with its last separator written as a backslash
// ("/home/op/korva\korva"), so that the directory part ends the way a
// directory set by KvSetPath("/home/op/korva") does.
std::string HostExecutablePath() {
  char buffer[261];
  ssize_t got = readlink("/proc/self/exe", buffer, 260);
  if (got <= 0) return "";
  std::string path(buffer, static_cast<size_t>(got));
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) path[slash] = '\\';
  return path;
}

std::uint32_t LogicalDriveMask() { return 0; }

}  // namespace

void BackendPause(std::uint32_t microseconds) {
  struct timespec wait;
  wait.tv_sec = static_cast<time_t>(microseconds / 1000000);
  wait.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000;
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

namespace {

// The current directory as getcwd spells it, a slash, then the text as
// given ("/home/op" and "data\\" give "/home/op/data\\"): the name the
// system would open for the relative text right now.
std::string AbsoluteDirectory(const std::string& directory) {
  char current[4096];
  if (getcwd(current, sizeof current) == nullptr || current[0] != '/')
    return "";
  std::string path = current;
  if (path.back() != '/') path += '/';
  return path + directory;
}

bool EnvironmentValue(const std::string& name, std::string& value) {
  const char* text = getenv(name.c_str());
  value = text ? text : "";
  return text != nullptr;
}

// $HOME first, as the shell and every base-directory user take it; the
// user database only when HOME is unset, empty or relative.
std::string HomeDirectory() {
  const char* home = getenv("HOME");
  std::string path = home ? home : "";
  if (path.empty() || path[0] != '/') {
    path.clear();
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
      path = found->pw_dir;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool HasSharedDataDirectories() { return true; }

// POSIX shows no error dialogs; nothing to switch.
std::uint32_t QuietErrorMode() { return 0; }
void RestoreErrorMode(std::uint32_t) {}
std::uint32_t QuietThreadErrorMode() { return 0; }
void RestoreThreadErrorMode(std::uint32_t) {}

// Filled member by member, so that a member added to or moved in the
// table cannot pick up the wrong routine. Made at compile time (the
// table is a constant), so no code runs to make it.
constexpr Platform PosixTable() {
  Platform table = {};
  table.OpenExistingExclusive = OpenExistingExclusive;
  table.OpenOrCreate = OpenOrCreate;
  table.FileSize = FileSize;
  table.ReadNext = ReadNext;
  table.ReadAt = ReadAt;
  table.Close = Close;
  table.DeleteUnprotected = DeleteUnprotected;
  table.PatternHasFile = PatternHasFile;
  table.SetCurrentDir = SetCurrentDir;
  table.HostExecutablePath = HostExecutablePath;
  table.LogicalDriveMask = LogicalDriveMask;
  table.QuietErrorMode = QuietErrorMode;
  table.RestoreErrorMode = RestoreErrorMode;
  table.AbsoluteDirectory = AbsoluteDirectory;
  table.OpenShared = OpenShared;
  table.NoFilesLeft = NoFilesLeft;
  table.MapForReading = MapForReading;
  table.UnmapView = UnmapView;
  table.QuietThreadErrorMode = QuietThreadErrorMode;
  table.RestoreThreadErrorMode = RestoreThreadErrorMode;
  table.EnvironmentValue = EnvironmentValue;
  table.HomeDirectory = HomeDirectory;
  table.HasSharedDataDirectories = HasSharedDataDirectories;
  return table;
}

}  // namespace

extern const Platform kNativePlatform = PosixTable();

}  // namespace korva
