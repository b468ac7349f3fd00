// SPDX-License-Identifier: MIT
// The safe replacement of a user's file, the same steps on every system:
// look at what the name finally leads to, refuse what must not be
// replaced, remove the temporaries of runs that were killed, write a new
// file beside the old one, flush it, put it in the old one's place in one
// step, and flush the directory. The backend gives each step; the order,
// which is what makes a failure or a power cut leave the old file, is
// here.
#include <string>

#include "platform/file_system.h"

namespace korva {
namespace {

// The temporary, removed on every way out but the one where it took the
// old file's place, and watched for a stop meanwhile.
class TemporaryGuard {
 public:
  TemporaryGuard(const FileSystem& files, const std::string& name) : files_(files), name_(name) {
    files_.WatchTemporary(name_);
  }
  ~TemporaryGuard() {
    std::string ignored;
    if (!renamed_) files_.RemoveFile(name_, ignored);
    files_.WatchTemporary("");
  }
  TemporaryGuard(const TemporaryGuard&) = delete;
  TemporaryGuard& operator=(const TemporaryGuard&) = delete;
  void Renamed() { renamed_ = true; }

 private:
  const FileSystem& files_;
  const std::string name_;
  bool renamed_ = false;
};

}  // namespace

bool FileSystem::ReplaceUserFile(const std::string& path, const FileWriter& write,
                                 std::string& error, std::string& warning) const {
  warning.clear();
  ReplacedFile old;
  if (!LookAtReplaced(path, old, error)) return false;
  if (old.exists && old.names > 1) {
    error = path + ": has " + std::to_string(old.names) +
            " names (hard links); replacing it would part it from the others, "
            "so nothing was written (write the log elsewhere with -o)";
    return false;
  }
  const std::string prefix = TemporaryPrefixFor(old.target);
  std::string removed;
  RemoveAbandonedTemporaries(old.directory, prefix, ProcessAlive, removed);
  std::string name, reason;
  OpenedFile file = kNotOpened;
  if (!CreateTemporaryBeside(old, prefix, name, file, reason)) {
    error = path + ": no temporary file can be made in " + old.directory + " (" + reason +
            "); nothing written";
    return false;
  }
  TemporaryGuard guard(*this, name);
  std::string problem, written;
  auto note = [&problem](const char* what, const std::string& why) {
    if (problem.empty()) problem = std::string(what) + " (" + why + ")";
  };
  auto sink = [this, file, &written](const char* data, std::size_t size) {
    return WriteAll(file, data, size, written);
  };
  if (!write(sink)) {
    if (written.empty()) problem = "write failed";  // the writer's own failure
    note("write failed", written);
  }
  if (problem.empty()) KeepAttributes(file, old, warning);
  if (problem.empty() && !FlushFile(file, reason)) note("flush failed", reason);
  if (!CloseFile(file, reason)) note("write failed", reason);
  if (problem.empty() && !PutInPlace(name, old, warning, reason)) note("rename failed", reason);
  if (!problem.empty()) {
    error = path + ": " + problem + (old.exists ? "; the file is as it was" : "; nothing written");
    return false;
  }
  guard.Renamed();
  SyncDirectory(old.directory);
  if (!removed.empty()) warning += (warning.empty() ? "" : "; ") + removed;
  return true;
}

}  // namespace korva
