// SPDX-License-Identifier: MIT
// The publisher's file operations on POSIX. Renames never wait for
// readers here (a lookup's flock does not stand in the way of a rename or
// an unlink), so kBusy comes only from the lock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/publishing_files.h"

namespace korva {
namespace publish {
namespace {

std::string SystemReason() { return std::strerror(errno); }

FileResult FromErrno() {
  return errno == ENOENT || errno == ENOTDIR ? FileResult::kAbsent
                                             : FileResult::kFailed;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

FileResult WriteNewFile(const std::string& path, const std::string& bytes,
                        std::string& reason) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = SystemReason();
    return FromErrno();
  }
  bool ok = WriteAll(fd, bytes);
  if (!ok) reason = errno == 0 ? "short write" : SystemReason();
  if (ok && fsync(fd) != 0) {
    ok = false;
    reason = SystemReason();
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    reason = SystemReason();
  }
  if (!ok) {
    unlink(path.c_str());
    return FileResult::kFailed;
  }
  return FileResult::kDone;
}

FileResult ReadWholeFile(const std::string& path, std::string& bytes,
                         std::string& reason) {
  bytes.clear();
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
  char chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = SystemReason();
      close(fd);
      return FileResult::kFailed;
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return FileResult::kDone;
}

std::int64_t SizeOfFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

bool StampOfFile(const std::string& path, FileStamp& stamp) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp.size = st.st_size;
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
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
// the name: after locking, the name must still lead to the same file.
FileResult TryLockFile(const std::string& path, FileLock& lock,
                       std::string& reason) {
  lock = kNoLock;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = SystemReason();
    return FileResult::kFailed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool busy = errno == EWOULDBLOCK;
    reason = SystemReason();
    close(fd);
    return busy ? FileResult::kBusy : FileResult::kFailed;
  }
  struct stat held, named;
  if (fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0 ||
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

}  // namespace publish
}  // namespace korva
