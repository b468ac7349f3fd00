// SPDX-License-Identifier: MIT
// The data-directory search: the places of the environment, the home
// directory and the program's own directory, and the catalogue test that
// picks one. The environment and the home directory come through the
// platform table, so the same search runs natively, on Windows and over
// the tests' in-memory backend.
#include "location/data_directory_search.h"

#include "data/catalogue.h"
#include "format/text_rules.h"
#include "location/path_setting.h"
#include "platform/platform.h"

namespace korva {
namespace {

const char kDataSubdirectory[] = "korva";
const char kDefaultUserData[] = "/.local/share";
const char kDefaultSystemData[] = "/usr/local/share:/usr/share";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAbsolutePosixPath(const std::string& text) {
  return !text.empty() && text[0] == '/';
}

// The variable's text when it is set and not empty; else "".
std::string NonEmptyVariable(const char* name) {
  std::string value;
  if (!Os().EnvironmentValue(name, value)) return "";
  return value;
}

std::string UnderDataDirectory(const std::string& base) {
  return WithoutFinalSeparator(base) + (base == "/" ? "" : "/") + kDataSubdirectory;
}

void AddPlace(std::vector<SearchPlace>& places, const std::string& directory,
              PlaceOrigin origin) {
  if (directory.empty()) return;
  for (const SearchPlace& place : places)
    if (place.directory == directory) return;
  places.push_back(SearchPlace{directory, origin});
}

// KORVA_DIR as the library names a directory: blanks at both ends ignored,
// a relative text taken from the current directory.
std::string KorvaDirPlace() {
  const std::string value = NonEmptyVariable("KORVA_DIR");
  if (TrimBlanks(value).empty()) return "";
  return WithoutFinalSeparator(DatabaseDirOf(value));
}

// A relative XDG_DATA_HOME is not to be used: the rules say to ignore it.
std::string UserDataPlace() {
  const std::string value = NonEmptyVariable("XDG_DATA_HOME");
  if (IsAbsolutePosixPath(value)) return UnderDataDirectory(value);
  const std::string home = Os().HomeDirectory();
  if (!IsAbsolutePosixPath(home)) return "";
  const std::string base = WithoutFinalSeparator(home);
  return UnderDataDirectory((base == "/" ? "" : base) + kDefaultUserData);
}

void AddSystemDataPlaces(std::vector<SearchPlace>& places) {
  std::string list = NonEmptyVariable("XDG_DATA_DIRS");
  if (list.empty()) list = kDefaultSystemData;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(start, end - start);
    if (IsAbsolutePosixPath(entry))
      AddPlace(places, UnderDataDirectory(entry), PlaceOrigin::kSystemData);
    start = end + 1;
  }
}

}  // namespace

std::string WithoutFinalSeparator(const std::string& text) {
  std::string cut = text;
  while (cut.size() > 1 && IsSeparator(cut.back())) {
    // "C:\" is the root of drive C:, "C:" its current directory.
    if (cut.size() == 3 && cut[1] == ':') break;
    cut.pop_back();
  }
  return cut;
}

std::vector<SearchPlace> DataDirectorySearchPlaces() {
  std::vector<SearchPlace> places;
  AddPlace(places, KorvaDirPlace(), PlaceOrigin::kKorvaDir);
  if (Os().HasSharedDataDirectories()) {
    AddPlace(places, UserDataPlace(), PlaceOrigin::kUserData);
    AddSystemDataPlaces(places);
  }
  AddPlace(places, WithoutFinalSeparator(DirectoryPart(HostProgramPath())),
           PlaceOrigin::kProgramDirectory);
  return places;
}

bool HoldsUsableCatalogue(const std::string& directory) {
  const std::string catalogue = DatabaseDirOf(directory) + kCatalogueName;
  // A name the file system would see cut names some other file.
  if (catalogue.size() > kMaxFileNameBytes) return false;
  FileHandle file = Os().OpenShared(catalogue);
  FileGuard guard(file);
  return file != kNoFile && Os().FileSize(file) >= kCatalogueMinSize;
}

std::size_t FirstPlaceHoldingCatalogue(const std::vector<SearchPlace>& places) {
  for (std::size_t i = 0; i < places.size(); ++i)
    if (HoldsUsableCatalogue(places[i].directory)) return i;
  return places.size();
}

}  // namespace korva
