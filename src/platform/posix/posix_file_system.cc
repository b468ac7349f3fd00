// SPDX-License-Identifier: MIT
// The file-system table on POSIX. Renames never wait for readers here (a
// lookup's flock does not stand in the way of a rename or an unlink), so
// kBusy comes only from the lock. A user's file is replaced by a new file
// made exclusively, under a name no one can guess, in the directory of the
// file it replaces; its data and then the directory flushed around the
// rename, so that a power cut leaves the old file or the new one.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace korva {
namespace {

std::string SystemReason() { return std::strerror(errno); }

FileResult FromErrno() {
  return errno == ENOENT || errno == ENOTDIR ? FileResult::kAbsent
                                             : FileResult::kFailed;
}

// An existing regular file opened for reading (a FIFO does not block the
// open, a link to a device is refused after it).
FileResult OpenFileToRead(const std::string& path, OpenedFile& file, std::int64_t& size,
                          std::string& reason) {
  file = kNotOpened;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = SystemReason();
    return FromErrno();
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    reason = "not a regular file";
    return FileResult::kFailed;
  }
  size = st.st_size;
  file = fd;
  return FileResult::kDone;
}

FileResult OpenInputToRead(const std::string& path, OpenedFile& file, std::int64_t& size,
                           std::string& reason) {
  file = kNotOpened;
  // Blocking: a named pipe is read as its writer writes.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = SystemReason();
    return FromErrno();
  }
  struct stat st;
  size = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
  file = fd;
  return FileResult::kDone;
}

// O_CREAT | O_EXCL never follows a link at the name; O_NOFOLLOW says so.
FileResult CreateFileToWrite(const std::string& path, OpenedFile& file, std::string& reason) {
  file = kNotOpened;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    reason = SystemReason();
    return FromErrno();
  }
  file = fd;
  return FileResult::kDone;
}

bool ReadSome(OpenedFile file, char* into, std::size_t count, std::size_t& got,
              std::string& reason) {
  got = 0;
  for (;;) {
    const ssize_t part = read(static_cast<int>(file), into, count);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) {
      reason = SystemReason();
      return false;
    }
    got = static_cast<std::size_t>(part);
    return true;
  }
}

// errno stays as the failed write left it, for a caller that reports it.
bool WriteSome(OpenedFile file, const char* data, std::size_t size, std::size_t& put,
               std::string& reason) {
  put = 0;
  errno = 0;
  for (;;) {
    const ssize_t wrote = ::write(static_cast<int>(file), data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const int code = errno;
      reason = code == 0 ? "short write" : SystemReason();
      errno = code;
      return false;
    }
    put = static_cast<std::size_t>(wrote);
    return true;
  }
}

bool FlushFile(OpenedFile file, std::string& reason) {
  if (fsync(static_cast<int>(file)) == 0) return true;
  reason = SystemReason();
  return false;
}

bool CloseFile(OpenedFile file, std::string& reason) {
  if (close(static_cast<int>(file)) == 0) return true;
  reason = SystemReason();
  return false;
}

bool ReadsStandInLookupsWay() { return false; }

bool StampOfFile(const std::string& path, FileStamp& stamp) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp.size = st.st_size;
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool IdentityOfFile(const std::string& path, FileIdentity& identity) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  identity.volume = static_cast<std::uint64_t>(st.st_dev);
  identity.number = static_cast<std::uint64_t>(st.st_ino);
  identity.changed =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

bool IdentityOfPath(const std::string& path, FileIdentity& identity) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  identity.volume = static_cast<std::uint64_t>(st.st_dev);
  identity.number = static_cast<std::uint64_t>(st.st_ino);
  identity.changed = 0;
  return true;
}

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  return S_ISREG(st.st_mode) ? PathKind::kFile : PathKind::kOther;
}

FileResult MakeDirectory(const std::string& path, std::string& reason) {
  if (mkdir(path.c_str(), 0777) == 0) return FileResult::kDone;
  reason = SystemReason();
  return errno == ENOENT ? FileResult::kAbsent : FileResult::kFailed;
}

FileResult RenameReplacing(const std::string& from, const std::string& to,
                           std::string& reason) {
  if (rename(from.c_str(), to.c_str()) == 0) return FileResult::kDone;
  reason = SystemReason();
  return FromErrno();
}

FileResult RemoveFile(const std::string& path, std::string& reason) {
  if (unlink(path.c_str()) == 0) return FileResult::kDone;
  reason = SystemReason();
  return FromErrno();
}

void SyncDirectory(const std::string& directory) {
  int fd = open(directory.empty() ? "." : directory.c_str(),
                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool ListFiles(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  const std::string dir_name = directory.empty() ? "." : directory;
  DIR* dir = opendir(dir_name.c_str());
  if (!dir) return false;
  while (struct dirent* entry = readdir(dir)) {
    struct stat st;
    std::string full = dir_name + "/" + entry->d_name;
    if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      names.push_back(entry->d_name);
  }
  closedir(dir);
  return true;
}

// flock on the lock file. UnlockFile removes the file before letting go,
// so a process that opened it meanwhile may lock a file that no longer has
// the name: after locking, the name must still lead to the same file. The
// name is never followed (O_NOFOLLOW): a link planted there, or a file
// with data or other names, is refused, so that no user's file is opened,
// created or removed in its place.
FileResult TryLockFile(const std::string& path, FileLock& lock,
                       std::string& reason) {
  lock = kNoLock;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    struct stat link;
    reason = errno == ELOOP || (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
                 ? "is a symbolic link, which korva pack never follows; remove it"
                 : SystemReason();
    return FileResult::kFailed;
  }
  struct stat held;
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 0) {
    // The holder let go and removed the name between our open and now:
    // the lock is free again, to be taken through the name anew.
    close(fd);
    reason = "the lock file was removed while it was taken";
    return FileResult::kBusy;
  }
  if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_size != 0 ||
      held.st_nlink != 1) {
    reason = !S_ISREG(held.st_mode) ? "is not a regular file; remove it"
             : held.st_size != 0    ? "holds data, so it is no lock file of korva pack; "
                                      "move it away"
                                    : "has other names (hard links); remove it";
    close(fd);
    return FileResult::kFailed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool busy = errno == EWOULDBLOCK;
    reason = SystemReason();
    close(fd);
    return busy ? FileResult::kBusy : FileResult::kFailed;
  }
  struct stat named;
  if (fstat(fd, &held) != 0 || lstat(path.c_str(), &named) != 0 ||
      held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
    close(fd);
    reason = "the lock file was replaced while it was taken";
    return FileResult::kBusy;
  }
  lock = fd;
  return FileResult::kDone;
}

void UnlockFile(const std::string& path, FileLock lock) {
  if (lock == kNoLock) return;
  unlink(path.c_str());
  close(static_cast<int>(lock));
}

void SleepMilliseconds(int milliseconds) {
  struct timespec wait;
  wait.tv_sec = milliseconds / 1000;
  wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// The temporary file being written, removed should the run be stopped by
// a signal before the rename (a signal handler may only call unlink).
char g_temporary[PATH_MAX + 32] = "";

void RemoveTemporaryAndStop(int signal_number) {
  if (g_temporary[0] != '\0') unlink(g_temporary);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// The handlers for the signals a user stops a run with, while a temporary
// file exists; the previous ones come back when it is gone.
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
void (*g_previous_handlers[3])(int);
bool g_watching = false;

void WatchTemporary(const std::string& name) {
  if (name.empty()) {
    g_temporary[0] = '\0';
    if (g_watching)
      for (int i = 0; i < 3; ++i) ::signal(kStopSignals[i], g_previous_handlers[i]);
    g_watching = false;
    return;
  }
  std::strncpy(g_temporary, name.c_str(), sizeof g_temporary - 1);
  if (!g_watching)
    for (int i = 0; i < 3; ++i)
      g_previous_handlers[i] = ::signal(kStopSignals[i], RemoveTemporaryAndStop);
  g_watching = true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file `path` finally names: itself, or for a symbolic link the file
// the link points to (through any number of links), so that the link
// stays and its target is updated. False for a link to nothing.
bool FileToReplace(const std::string& path, std::string& target, std::string& error) {
  struct stat link_status;
  if (lstat(path.c_str(), &link_status) != 0 || !S_ISLNK(link_status.st_mode)) {
    target = path;
    return true;
  }
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) {
    error = path + ": is a symbolic link to a file that cannot be reached (" + SystemReason() +
            "); nothing written";
    return false;
  }
  target = resolved;
  return true;
}

// Gives the new file the old one's owner, group and permission bits, as
// far as the system lets this user; says on `warning` what could not be
// kept. A new file gets the mode a newly created file would get.
void KeepAttributes(OpenedFile temporary, const ReplacedFile& old, std::string& warning) {
  const int fd = static_cast<int>(temporary);
  if (!old.exists) {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return;
  }
  const uid_t owner = static_cast<uid_t>(old.owner);
  const gid_t group = static_cast<gid_t>(old.group);
  struct stat now;
  if (fstat(fd, &now) == 0 && (now.st_uid != owner || now.st_gid != group) &&
      fchown(fd, owner, group) != 0) {
    // Not the owner's right to give away: keep the group at least.
    const bool group_kept = now.st_gid == group || fchown(fd, -1, group) == 0;
    warning = old.target + ": the new file belongs to user " + std::to_string(now.st_uid) +
              (group_kept ? "" : ", group " + std::to_string(now.st_gid)) +
              " instead of user " + std::to_string(owner) +
              (group_kept ? "" : ", group " + std::to_string(group)) + " (" +
              SystemReason() + ")";
  }
  // After the owner: a change of owner may clear the set-id bits.
  if (fchmod(fd, static_cast<mode_t>(old.mode) & 07777) != 0 && warning.empty())
    warning = old.target + ": the permission bits could not be kept (" + SystemReason() + ")";
}

bool ProcessAlive(unsigned long process) {
  if (process == 0 || process > 0x7fffffffUL) return true;  // no process id: left alone
  return kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
}

std::string HostName() {
  char name[256] = "";
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string TemporaryPrefixFor(const std::string& target) {
  return TemporaryPrefix("." + BaseOf(target), HostName());
}

bool LookAtReplaced(const std::string& path, ReplacedFile& file, std::string& error) {
  file = ReplacedFile();
  file.path = path;
  if (!FileToReplace(path, file.target, error)) return false;
  struct stat old;
  file.exists = lstat(file.target.c_str(), &old) == 0;
  if (file.exists && !S_ISREG(old.st_mode)) {
    error = path + ": is not a regular file; nothing written (write to standard "
                   "output and redirect it instead)";
    return false;
  }
  if (file.exists) {
    file.names = static_cast<std::uint64_t>(old.st_nlink);
    file.owner = static_cast<std::int64_t>(old.st_uid);
    file.group = static_cast<std::int64_t>(old.st_gid);
    file.mode = static_cast<std::uint32_t>(old.st_mode);
  }
  file.directory = DirectoryOf(file.target);
  return true;
}

// mkstemp: O_CREAT | O_EXCL, so an existing name, a link among them, is
// never opened; mode 0600 until KeepAttributes sets the old mode.
bool CreateTemporaryBeside(const ReplacedFile& file, const std::string& prefix,
                           std::string& name, OpenedFile& temporary, std::string& reason) {
  temporary = kNotOpened;
  name = file.directory + "/" + prefix +
         std::to_string(static_cast<unsigned long>(getpid())) + "-XXXXXX";
  const int fd = mkostemp(&name[0], O_CLOEXEC);
  if (fd < 0) {
    reason = SystemReason();
    return false;
  }
  temporary = fd;
  return true;
}

bool PutInPlace(const std::string& temporary, const ReplacedFile& file, std::string&,
                std::string& reason) {
  if (rename(temporary.c_str(), file.target.c_str()) == 0) return true;
  reason = SystemReason();
  return false;
}

PathKind KindOfName(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PathKind::kMissing : PathKind::kOther;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  return S_ISREG(st.st_mode) ? PathKind::kFile : PathKind::kOther;
}

bool ListDirectories(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  const std::string dir_name = directory.empty() ? "." : directory;
  DIR* dir = opendir(dir_name.c_str());
  if (!dir) return false;
  while (struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st;
    if (name != "." && name != ".." && lstat((dir_name + "/" + name).c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode))
      names.push_back(name);
  }
  closedir(dir);
  return true;
}

FileResult RemoveEmptyDirectory(const std::string& path, std::string& reason) {
  if (rmdir(path.c_str()) == 0) return FileResult::kDone;
  reason = SystemReason();
  return FromErrno();
}

// renameat2 with RENAME_NOREPLACE tells an existing `to` in the same step
// as the rename. Where the file system has no such rename, the name is
// looked at first: what appears between the look and the rename is then
// replaced only if it is an empty directory.
FileResult RenameToNewName(const std::string& from, const std::string& to,
                           std::string& reason) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return FileResult::kDone;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    reason = SystemReason();
    return FromErrno();
  }
#endif
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) {
    reason = SystemReason();
    return FromErrno();
  }
  if (lstat(to.c_str(), &st) == 0) {
    reason = std::strerror(EEXIST);
    return FileResult::kFailed;
  }
  if (rename(from.c_str(), to.c_str()) == 0) return FileResult::kDone;
  reason = SystemReason();
  return FromErrno();
}

// A duplicate of descriptor 0, closed on exec like the others.
FileResult OpenStandardInput(OpenedFile& file, std::string& reason) {
  file = kNotOpened;
  const int fd = fcntl(0, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    reason = SystemReason();
    return FileResult::kFailed;
  }
  file = fd;
  return FileResult::kDone;
}

}  // namespace

// In the order of file_system.h.
const FileSystem kNativeFileSystem = {
    OpenFileToRead,     OpenInputToRead,    CreateFileToWrite, ReadSome,
    WriteSome,          FlushFile,          CloseFile,         ReadsStandInLookupsWay,
    StampOfFile,        IdentityOfFile,     IdentityOfPath,    KindOfPath,
    MakeDirectory,      RenameReplacing,    RemoveFile,        SyncDirectory,
    ListFiles,          TryLockFile,        UnlockFile,        SleepMilliseconds,
    LookAtReplaced,     CreateTemporaryBeside, WatchTemporary, KeepAttributes,
    PutInPlace,         TemporaryPrefixFor, ProcessAlive,      KindOfName,
    ListDirectories,    RemoveEmptyDirectory, RenameToNewName, OpenStandardInput,
};

}  // namespace korva
