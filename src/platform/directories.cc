// SPDX-License-Identifier: MIT
// Directories made with every missing parent, and whether two names lead
// to one file or directory, made of the backend's MakeDirectory,
// KindOfPath and IdentityOfPath: the same on every system.
#include <string>

#include "platform/file_system.h"

namespace korva {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// `path` without the separators at its end, but a root ("/", "C:\") kept.
std::string WithoutTrailingSeparators(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && IsSeparator(path[end - 1]) && path[end - 2] != ':') --end;
  return path.substr(0, end);
}

// The directory in front of the last component of `path`; "" when there
// is none (a name in the current directory, or a root).
std::string ParentOf(const std::string& path) {
  const std::string trimmed = WithoutTrailingSeparators(path);
  const std::size_t cut = trimmed.find_last_of("/\\");
  if (cut == std::string::npos || cut + 1 == trimmed.size()) return "";
  const std::string parent = WithoutTrailingSeparators(trimmed.substr(0, cut + 1));
  return parent.size() < trimmed.size() ? parent : "";
}

}  // namespace

FileResult FileSystem::MakeDirectories(const std::string& path, std::string& reason) const {
  if (KindOfPath(path) == PathKind::kDirectory) return FileResult::kDone;
  FileResult made = MakeDirectory(path, reason);
  const std::string parent = made == FileResult::kAbsent ? ParentOf(path) : "";
  if (!parent.empty()) {
    made = MakeDirectories(parent, reason);
    if (made != FileResult::kDone) return made;
    made = MakeDirectory(path, reason);
  }
  // Made meanwhile by another process: as good as made here.
  if (made != FileResult::kDone && KindOfPath(path) == PathKind::kDirectory)
    return FileResult::kDone;
  return made;
}

bool FileSystem::SameFileOrDirectory(const std::string& a, const std::string& b) const {
  FileIdentity first, second;
  return IdentityOfPath(a, first) && IdentityOfPath(b, second) &&
         first.volume == second.volume && first.number == second.number;
}

}  // namespace korva
