// SPDX-License-Identifier: MIT
// A fresh directory of real files for the tests of a system-services
// backend. It is made, filled and looked at with the system's own calls,
// never with the backend under test, and removed with everything in it
// (protected files too) when it goes.
#ifndef KORVA_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
#define KORVA_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_

#include <string>

namespace korva {
namespace testing {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The directory as the system names it, without a final separator.
  const std::string& path() const { return path_; }
  // `leaf` in the directory as the library builds names: the directory, a
  // backslash and the leaf.
  std::string Name(const std::string& leaf) const { return path_ + "\\" + leaf; }

  // Makes (or replaces) the file `leaf` holding `bytes`; read-only when
  // asked.
  void MakeFile(const std::string& leaf, const std::string& bytes,
                bool read_only = false) const;
  void MakeDirectory(const std::string& leaf) const;
  // Removes the file `leaf`, as a publisher removes an old data file.
  void RemoveFile(const std::string& leaf) const;
  // True when anything, file or directory, has the name `leaf` exactly.
  bool Exists(const std::string& leaf) const;
  // `leaf` as the system names it, with the system's separator.
  std::string SystemPath(const std::string& leaf) const;
  // The bytes of the file `leaf`; "<none>" when it does not open.
  std::string Contents(const std::string& leaf) const;
  // Makes `leaf` a symbolic link to `target` (a leaf beside it); false
  // where the system refuses links to this user or cannot show them.
  bool MakeLink(const std::string& leaf, const std::string& target) const;

 private:
  std::string path_;
};

// The process's current directory as the system reports it, without a
// final separator, and a way back to one.
std::string CurrentDirectory();
void ChangeDirectory(const std::string& directory);

// Sets the environment variable `name` to `value` (which may be empty), or
// removes it, with the system's own calls, for the life of the object; the
// variable is put back as it was afterwards.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const std::string& name);
  ~EnvironmentVariable();
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;
  void Set(const std::string& value);
  void Remove();

 private:
  std::string name_;
  bool was_set_ = false;
  std::string old_value_;
};

}  // namespace testing
}  // namespace korva

#endif  // KORVA_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
