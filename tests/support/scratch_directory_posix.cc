// SPDX-License-Identifier: MIT
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/scratch_directory.h"

namespace korva {
namespace testing {

// Implements the scratch directory and the environment helper with POSIX calls. mkdtemp makes the
// directory under /tmp and writes its name into the template, and the other members build their
// paths from that name through SystemPath. A failure to make or remove the directory, to change
// directory or to set a variable aborts the program.
ScratchDirectory::ScratchDirectory() {
  char temp[] = "/tmp/korva-platform-XXXXXX";
  if (mkdtemp(temp) == nullptr) std::abort();
  path_ = temp;
}

ScratchDirectory::~ScratchDirectory() {
  // Out of it first, should a test have made it the current directory.
  if (CurrentDirectory().compare(0, path_.size(), path_) == 0) ChangeDirectory("/tmp");
  // Single quotes are enough here, because the path is the fixed template with only its X's
  // replaced.
  const std::string command = "rm -rf '" + path_ + "'";
  if (std::system(command.c_str()) != 0) std::abort();
}

std::string ScratchDirectory::SystemPath(const std::string& leaf) const {
  return path_ + "/" + leaf;
}

void ScratchDirectory::MakeFile(const std::string& leaf, const std::string& bytes,
                                bool read_only) const {
  const std::string path = SystemPath(leaf);
  // A file left read-only by an earlier call could otherwise not be opened for writing. For a new
  // file this call fails and the result is ignored.
  chmod(path.c_str(), 0644);
  // The temporary stream closes at the end of the statement, so the bytes are written before the
  // file is made read-only.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  if (read_only) chmod(path.c_str(), 0444);
}

void ScratchDirectory::MakeDirectory(const std::string& leaf) const {
  mkdir(SystemPath(leaf).c_str(), 0755);
}

void ScratchDirectory::RemoveFile(const std::string& leaf) const {
  unlink(SystemPath(leaf).c_str());
}

std::string ScratchDirectory::Contents(const std::string& leaf) const {
  std::ifstream in(SystemPath(leaf), std::ios::binary);
  if (!in) return "<none>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The target is stored as given, a bare leaf, which the system resolves from the link's own
// directory.
bool ScratchDirectory::MakeLink(const std::string& leaf, const std::string& target) const {
  return symlink(target.c_str(), SystemPath(leaf).c_str()) == 0;
}

// lstat does not follow links, so a link whose target is gone still exists here.
bool ScratchDirectory::Exists(const std::string& leaf) const {
  struct stat st;
  return lstat(SystemPath(leaf).c_str(), &st) == 0;
}

std::string CurrentDirectory() {
  char now[PATH_MAX];
  return getcwd(now, sizeof now) ? std::string(now) : std::string();
}

void ChangeDirectory(const std::string& directory) {
  if (chdir(directory.c_str()) != 0) std::abort();
}

EnvironmentVariable::EnvironmentVariable(const std::string& name) : name_(name) {
  const char* value = getenv(name.c_str());
  was_set_ = value != nullptr;
  // Copied at once, since a later setenv may invalidate the pointer from getenv.
  if (value) old_value_ = value;
}

EnvironmentVariable::~EnvironmentVariable() {
  if (was_set_) Set(old_value_);
  else Remove();
}

void EnvironmentVariable::Set(const std::string& value) {
  // The 1 lets setenv replace a value that is already there.
  if (setenv(name_.c_str(), value.c_str(), 1) != 0) std::abort();
}

void EnvironmentVariable::Remove() { unsetenv(name_.c_str()); }

}  // namespace testing
}  // namespace korva
