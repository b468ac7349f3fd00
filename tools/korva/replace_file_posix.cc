// SPDX-License-Identifier: MIT
// Replacing a user's file on POSIX systems: a new file made exclusively,
// under a name no one can guess, in the directory of the file it replaces;
// its data and then the directory flushed around the rename, so that a
// power cut leaves the old file or the new one, never an empty one.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/korva/atomic_file.h"

namespace korva {
namespace tool {
namespace {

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
class TemporaryGuard {
 public:
  explicit TemporaryGuard(const std::string& name) {
    std::strncpy(g_temporary, name.c_str(), sizeof g_temporary - 1);
    for (int i = 0; i < kSignals; ++i)
      previous_[i] = ::signal(kSignal[i], RemoveTemporaryAndStop);
  }
  ~TemporaryGuard() {
    if (!renamed_) unlink(g_temporary);
    g_temporary[0] = '\0';
    for (int i = 0; i < kSignals; ++i) ::signal(kSignal[i], previous_[i]);
  }
  void Renamed() { renamed_ = true; }

 private:
  static const int kSignals = 3;
  const int kSignal[kSignals] = {SIGINT, SIGTERM, SIGHUP};
  void (*previous_[kSignals])(int);
  bool renamed_ = false;
};

std::string Reason() { return std::strerror(errno); }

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
    error = path + ": is a symbolic link to a file that cannot be reached (" + Reason() +
            "); nothing written";
    return false;
  }
  target = resolved;
  return true;
}

// Gives the new file the old one's owner, group and permission bits, as
// far as the system lets this user; says on `warning` what could not be
// kept. A new file gets the mode a newly created file would get.
void KeepOwnerAndMode(int fd, const std::string& target, const struct stat* old,
                      std::string& warning) {
  if (old == nullptr) {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return;
  }
  struct stat now;
  if (fstat(fd, &now) == 0 && (now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
      fchown(fd, old->st_uid, old->st_gid) != 0) {
    // Not the owner's right to give away: keep the group at least.
    const bool group_kept = now.st_gid == old->st_gid || fchown(fd, -1, old->st_gid) == 0;
    warning = target + ": the new file belongs to user " + std::to_string(now.st_uid) +
              (group_kept ? "" : ", group " + std::to_string(now.st_gid)) +
              " instead of user " + std::to_string(old->st_uid) +
              (group_kept ? "" : ", group " + std::to_string(old->st_gid)) + " (" +
              Reason() + ")";
  }
  // After the owner: a change of owner may clear the set-id bits.
  if (fchmod(fd, old->st_mode & 07777) != 0 && warning.empty())
    warning = target + ": the permission bits could not be kept (" + Reason() + ")";
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// Flushes the directory's entry list: the rename itself is then durable.
void FlushDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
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

}  // namespace

bool ReplaceFileSafely(const std::string& path, const FileWriter& write, std::string& error,
                 std::string& warning) {
  std::string target;
  if (!FileToReplace(path, target, error)) return false;
  struct stat old;
  const bool exists = lstat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    error = path + ": is not a regular file; nothing written (write to standard "
                   "output and redirect it instead)";
    return false;
  }
  if (exists && old.st_nlink > 1) {
    error = path + ": has " + std::to_string(old.st_nlink) +
            " names (hard links); replacing it would part it from the others, "
            "so nothing was written (write the log elsewhere with -o)";
    return false;
  }
  const std::string directory = DirectoryOf(target);
  const std::string prefix = TemporaryPrefix("." + BaseOf(target), HostName());
  std::string removed;
  RemoveAbandonedTemporaries(directory, prefix, ProcessAlive, removed);
  std::string name =
      directory + "/" + prefix + std::to_string(static_cast<unsigned long>(getpid())) + "-XXXXXX";
  // mkstemp: O_CREAT | O_EXCL, so an existing name, a link among them, is
  // never opened; mode 0600 until the old mode is set.
  const int fd = mkostemp(&name[0], O_CLOEXEC);
  if (fd < 0) {
    error = path + ": no temporary file can be made in " + directory + " (" + Reason() +
            "); nothing written";
    return false;
  }
  TemporaryGuard guard(name);
  auto sink = [fd](const char* data, std::size_t size) { return WriteAll(fd, data, size); };
  std::string problem;
  auto note = [&problem](const char* what) {
    if (problem.empty()) problem = std::string(what) + " (" + Reason() + ")";
  };
  errno = 0;
  if (!write(sink)) note("write failed");
  if (problem.empty()) KeepOwnerAndMode(fd, target, exists ? &old : nullptr, warning);
  if (problem.empty() && fsync(fd) != 0) note("flush failed");
  if (close(fd) != 0) note("write failed");
  if (problem.empty() && rename(name.c_str(), target.c_str()) != 0) note("rename failed");
  if (!problem.empty()) {
    error = path + ": " + problem + (exists ? "; the file is as it was" : "; nothing written");
    return false;
  }
  guard.Renamed();
  FlushDirectory(directory);
  if (!removed.empty()) warning += (warning.empty() ? "" : "; ") + removed;
  return true;
}

}  // namespace tool
}  // namespace korva
