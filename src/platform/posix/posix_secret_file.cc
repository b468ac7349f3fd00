// SPDX-License-Identifier: MIT
// A secret key's file natively: created exclusively with mode 0600.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/secret_file.h"

namespace korva {

bool WriteNewSecretFile(const std::string& path, const std::string& bytes, std::string& reason) {
  // O_EXCL with O_CREAT never follows a link at the name; 0600 cannot be
  // widened by the umask, and fchmod makes it exact should the umask
  // have taken more.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    reason = errno == EEXIST ? std::string("exists") : std::string(strerror(errno));
    return false;
  }
  bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) ok = false;
    else done += static_cast<std::size_t>(wrote);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (!ok) reason = strerror(errno);
  if (close(fd) != 0 && ok) {
    ok = false;
    reason = strerror(errno);
  }
  if (!ok) unlink(path.c_str());
  return ok;
}

bool SecretFileIsPrivate(const std::string& path, std::string& reason) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return true;
  char mode[8];
  snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  const bool group = (st.st_mode & 070) != 0, others = (st.st_mode & 07) != 0;
  reason = std::string("open to its ") +
           (group && others ? "group and others" : group ? "group" : "others") + " (mode " +
           mode + ")";
  return false;
}

}  // namespace korva
