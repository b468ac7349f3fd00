// KvSetPath and the two small path routines it shares with the discovery
// and the lookup.
//
// DatabaseDir is kept in one normal form, a directory text ending in a
// backslash (or empty), so that every data file name is DatabaseDir with
// the file name appended.
#include "location/path_setting.h"

#include <string>

#include "data/catalogue.h"
#include "data/text_rules.h"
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

}  // namespace

std::int32_t SetDatabasePath(LibraryState& state, const char* Path) {
  // Copied on entry; a null pointer reads as an empty text.
  const std::string argument = Path ? Path : "";
  // Set whatever the test below finds: the result is a report only.
  state.DatabaseDir = NormalDirectory(argument);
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
