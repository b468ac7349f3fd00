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
  errno = 0;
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

namespace {

// An existing regular file opened for reading (a FIFO does not block the
// open, a link to a device is refused after it); -1 with `reason` set.
int OpenRegularForReading(const std::string& path, std::int64_t& size, FileResult& result,
                          std::string& reason) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = SystemReason();
    result = FromErrno();
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    reason = "not a regular file";
    result = FileResult::kFailed;
    return -1;
  }
  size = st.st_size;
  return fd;
}

// Up to `count` bytes from the file's current position; fewer only at
// its end. False on a read error.
bool ReadUpTo(int fd, char* into, std::size_t count, std::size_t& got) {
  got = 0;
  while (got < count) {
    ssize_t part = read(fd, into + got, count - got);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) return false;
    if (part == 0) break;
    got += static_cast<std::size_t>(part);
  }
  return true;
}

const std::size_t kPiece = 1 << 16;

}  // namespace

FileResult ReadWholeFile(const std::string& path, std::int64_t most, std::string& bytes,
                         std::string& reason) {
  bytes.clear();
  std::int64_t size = 0;
  FileResult result = FileResult::kFailed;
  int fd = OpenRegularForReading(path, size, result, reason);
  if (fd < 0) return result;
  if (size > most) {
    close(fd);
    reason = std::to_string(size) + " bytes, more than the " + std::to_string(most) +
             " such a file can be";
    return FileResult::kFailed;
  }
  char chunk[kPiece];
  for (;;) {
    std::size_t got = 0;
    if (!ReadUpTo(fd, chunk, sizeof chunk, got)) {
      reason = SystemReason();
      close(fd);
      return FileResult::kFailed;
    }
    // A file that grows while it is read stops at the bound all the same.
    if (static_cast<std::int64_t>(bytes.size() + got) > most) {
      close(fd);
      reason = "more than the " + std::to_string(most) + " bytes such a file can be";
      return FileResult::kFailed;
    }
    bytes.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  close(fd);
  return FileResult::kDone;
}

FileResult ReadFileStart(const std::string& path, std::size_t count, std::string& bytes,
                         std::string& reason) {
  bytes.assign(count, '\0');
  std::int64_t size = 0;
  FileResult result = FileResult::kFailed;
  int fd = OpenRegularForReading(path, size, result, reason);
  if (fd < 0) {
    bytes.clear();
    return result;
  }
  std::size_t got = 0;
  const bool ok = count == 0 || ReadUpTo(fd, &bytes[0], count, got);
  if (!ok) reason = SystemReason();
  close(fd);
  bytes.resize(got);
  return ok ? FileResult::kDone : FileResult::kFailed;
}

FileResult FileHolds(const std::string& path, const std::string& bytes, bool& same,
                     std::string& reason) {
  same = false;
  std::int64_t size = 0;
  FileResult result = FileResult::kFailed;
  int fd = OpenRegularForReading(path, size, result, reason);
  if (fd < 0) return result;
  if (size != static_cast<std::int64_t>(bytes.size())) {
    close(fd);
    return FileResult::kDone;
  }
  char chunk[kPiece];
  std::size_t at = 0;
  bool ok = true;
  for (;;) {
    std::size_t got = 0;
    if (!ReadUpTo(fd, chunk, sizeof chunk, got)) {
      reason = SystemReason();
      ok = false;
      break;
    }
    if (got > bytes.size() - at || std::memcmp(chunk, bytes.data() + at, got) != 0) break;
    at += got;
    if (got < sizeof chunk) {
      same = at == bytes.size();
      break;
    }
  }
  close(fd);
  return ok ? FileResult::kDone : FileResult::kFailed;
}

FileResult CopyToNewFile(const std::string& from, const std::string& to,
                         std::string& reason) {
  std::int64_t size = 0;
  FileResult result = FileResult::kFailed;
  int in = OpenRegularForReading(from, size, result, reason);
  if (in < 0) return result;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) {
    reason = SystemReason();
    close(in);
    return FromErrno() == FileResult::kAbsent ? FileResult::kAbsent : FileResult::kFailed;
  }
  char chunk[kPiece];
  bool ok = true;
  for (;;) {
    std::size_t got = 0;
    if (!ReadUpTo(in, chunk, sizeof chunk, got) || !WriteAll(out, std::string(chunk, got))) {
      ok = false;
      reason = SystemReason();
      break;
    }
    if (got < sizeof chunk) break;
  }
  if (ok && fsync(out) != 0) {
    ok = false;
    reason = SystemReason();
  }
  if (close(out) != 0 && ok) {
    ok = false;
    reason = SystemReason();
  }
  close(in);
  if (!ok) {
    unlink(to.c_str());
    return FileResult::kFailed;
  }
  return FileResult::kDone;
}

bool ReadsStandInLookupsWay() { return false; }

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

bool IdentityOfFile(const std::string& path, FileIdentity& identity) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  identity.volume = static_cast<std::uint64_t>(st.st_dev);
  identity.number = static_cast<std::uint64_t>(st.st_ino);
  identity.changed =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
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

}  // namespace publish
}  // namespace korva
