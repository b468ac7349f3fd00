// SPDX-License-Identifier: MIT
// KvSetPath and the two small path routines it shares with the discovery
// and the lookup.
//
// DatabaseDir is kept in one normal form, a directory text ending in a
// backslash (or empty), so that every data file name is DatabaseDir with
// the file name appended.
#include "location/path_setting.h"

#include <string>

#include "data/catalogue.h"
#include "format/text_rules.h"
#include "platform/platform.h"

namespace korva {
namespace {

// The directory form: the trimmed text with a backslash at its end. Only a
// backslash counts as the final separator, so "C:" becomes "C:\" (the root
// of drive C:) and "/home/op/korva/" becomes "/home/op/korva/\".
std::string NormalDirectory(const std::string& argument) {
  std::string directory = TrimBlanks(argument);
  if (!directory.empty() && directory.back() != '\\') directory += '\\';
  return directory;
}

// A directory text that names its place only from the current directory:
// not empty, no separator first (the root of the current drive, a share),
// and no drive letter with a colon in front ("C:\", also "C:HAM\").
bool IsRelativeDirectory(const std::string& directory) {
  if (directory.empty()) return false;
  if (directory[0] == '\\' || directory[0] == '/') return false;
  const unsigned char first = static_cast<unsigned char>(directory[0]);
  const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  return !(letter && directory.size() >= 2 && directory[1] == ':');
}

// Every lookup makes DatabaseDir the current directory and then opens its
// files by DatabaseDir + name: a relative DatabaseDir would be taken twice,
// the second time from inside itself ("data\data\KORMAN.REC"), and a 1 from
// KvSetPath would be followed by 301s. So a relative text is fixed, once,
// against the current directory at the time of the call, which is what
// the test below opens. Empty texts, rooted ones and those with a drive
// letter stay exactly as they are.
std::string AbsoluteForm(const std::string& directory) {
  if (!IsRelativeDirectory(directory)) return directory;
  const std::string absolute = Os().AbsoluteDirectory(directory);
  return absolute.empty() ? directory : absolute;
}

}  // namespace

std::string DatabaseDirOf(const std::string& argument) {
  return AbsoluteForm(NormalDirectory(argument));
}

std::int32_t SetDatabasePath(LibraryState& state, const char* Path) {
  // Copied on entry; a null pointer reads as an empty text.
  const std::string argument = Path ? Path : "";
  // Set whatever the test below finds: the result is a report only.
  state.DatabaseDir = DatabaseDirOf(argument);
  const std::string catalogue = state.DatabaseDir + kCatalogueName;
  // Cut to 255 bytes for the file system, a longer name would name some
  // other file ("...\KORMAN.R"); it names no usable catalogue, and nothing
  // is opened.
  if (catalogue.size() > kMaxFileNameBytes) return 0;
  return CatalogueIsUsable(catalogue) ? 1 : 0;
}

std::string DirectoryPart(const std::string& PathText) {
  const std::size_t last = PathText.rfind('\\');
  if (last == std::string::npos) return "";
  return PathText.substr(0, last + 1);
}

std::string HostProgramPath() {
  // The backend asks the system for at most 260 bytes; a longer text from
  // some other backend is cut the same way.
  std::string path = Os().HostExecutablePath();
  if (path.size() > 260) path.resize(260);
  return path;
}

}  // namespace korva
