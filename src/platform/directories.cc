// SPDX-License-Identifier: MIT
// Directories made with every missing parent or removed with all they
// hold, the parent of a name, and whether two names lead to one file or
// directory, made of the backend's MakeDirectory, KindOfPath, KindOfName,
// ListFiles, ListDirectories, RemoveFile, RemoveEmptyDirectory and
// IdentityOfPath: the same on every system.
#include <string>
#include <vector>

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

std::string Joined(const std::string& directory, const std::string& name) {
  return !directory.empty() && IsSeparator(directory.back()) ? directory + name
                                                             : directory + "/" + name;
}

}  // namespace

std::string ParentDirectory(const std::string& path) {
  const std::string trimmed = WithoutTrailingSeparators(path);
  const std::size_t cut = trimmed.find_last_of("/\\");
  if (cut == std::string::npos || cut + 1 == trimmed.size()) return "";
  const std::string parent = WithoutTrailingSeparators(trimmed.substr(0, cut + 1));
  return parent.size() < trimmed.size() ? parent : "";
}

FileResult FileSystem::MakeDirectories(const std::string& path, std::string& reason) const {
  if (KindOfPath(path) == PathKind::kDirectory) return FileResult::kDone;
  FileResult made = MakeDirectory(path, reason);
  const std::string parent = made == FileResult::kAbsent ? ParentDirectory(path) : "";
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

FileResult FileSystem::RemoveDirectoryTree(const std::string& path, std::string& reason) const {
  const PathKind kind = KindOfName(path);
  if (kind == PathKind::kMissing) {
    reason = "no such directory";
    return FileResult::kAbsent;
  }
  if (kind != PathKind::kDirectory) {
    reason = "not a directory";
    return FileResult::kFailed;
  }
  std::vector<std::string> files, directories;
  if (!ListFiles(path, files) || !ListDirectories(path, directories)) {
    reason = "cannot be listed";
    return FileResult::kFailed;
  }
  for (const std::string& name : files) {
    const FileResult removed = RemoveFile(Joined(path, name), reason);
    if (removed != FileResult::kDone && removed != FileResult::kAbsent) return removed;
  }
  for (const std::string& name : directories) {
    const FileResult removed = RemoveDirectoryTree(Joined(path, name), reason);
    if (removed != FileResult::kDone && removed != FileResult::kAbsent) return removed;
  }
  const FileResult removed = RemoveEmptyDirectory(path, reason);
  return removed == FileResult::kAbsent ? FileResult::kDone : removed;
}

bool FileSystem::SameFileOrDirectory(const std::string& a, const std::string& b) const {
  FileIdentity first, second;
  return IdentityOfPath(a, first) && IdentityOfPath(b, second) &&
         first.volume == second.volume && first.number == second.number;
}

}  // namespace korva
