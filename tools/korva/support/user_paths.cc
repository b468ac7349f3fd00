// SPDX-License-Identifier: MIT
#include "tools/korva/support/user_paths.h"

#include "format/catalogue_grammar.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "examine/bounded_catalogue.h"

namespace korva {
namespace tool {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Both separators count on every platform. "C:x" is not rooted, because it depends on the drive's
// current directory.
bool IsRooted(const std::string& path) {
  if (!path.empty() && IsSeparator(path[0])) return true;
  const unsigned char first = path.empty() ? 0 : static_cast<unsigned char>(path[0]);
  const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  return letter && path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
}

// Only ASCII letters are folded, independent of the locale; other bytes must match exactly.
char Folded(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Folded(a[i]) != Folded(b[i])) return false;
  return true;
}

// The last component of `path` and the directory in front of it.
void SplitLast(const std::string& path, std::string& directory, std::string& name) {
  std::size_t cut = path.find_last_of("/\\");
  // The separator stays with the directory, so "/x" splits into "/" and "x" rather than an empty
  // directory. A bare name gets ".".
  directory = cut == std::string::npos ? "." : path.substr(0, cut + 1);
  name = cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::string AbsoluteUserPath(const std::string& path) {
  if (path.empty() || path == "-" || IsRooted(path)) return path;
  std::string absolute = Os().AbsoluteDirectory(path);
  // If no absolute form can be had, the path is used as the user wrote it.
  return absolute.empty() ? path : absolute;
}

bool IsDataFileInUse(const std::string& output, const std::string& data_dir) {
  std::string dir = data_dir;
  // An empty data_dir stays empty, since adding '/' would point at the root; the names below are
  // then relative to the current directory.
  if (!dir.empty() && !IsSeparator(dir.back())) dir += '/';
  std::string overlay;
  inspect::CatalogueFile catalogue;
  inspect::ReadCatalogueBounded(dir + kCatalogueName, catalogue);
  // The overlay's name depends on the issue number in the catalogue. If the catalogue cannot be
  // read, overlay stays empty and only the catalogue itself is guarded.
  if (catalogue.status == inspect::CatalogueRead::kRead)
    overlay = OverlayFileName(catalogue.values.IssueNumber);
  std::string output_dir, name;
  SplitLast(output, output_dir, name);
  // Comparing the directory and the name separately does not need `output` itself to exist. Letter
  // case is ignored because on some file systems names differing only in case are one file.
  if (Files().SameFileOrDirectory(output_dir, dir.empty() ? "." : dir) &&
      (SameNameIgnoringCase(name, kCatalogueName) ||
       (!overlay.empty() && SameNameIgnoringCase(name, overlay))))
    return true;
  // Another name of the same file: a link, or a path spelled otherwise.
  for (const std::string& data_file : {std::string(kCatalogueName), overlay}) {
    // An empty overlay would make the path below the data directory itself.
    if (data_file.empty()) continue;
    if (Files().SameFileOrDirectory(output, dir + data_file)) return true;
  }
  return false;
}

}  // namespace tool
}  // namespace korva
