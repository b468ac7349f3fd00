// SPDX-License-Identifier: MIT
#include "tools/korva/support/data_directory.h"

#include "platform/platform.h"
#include "platform/console.h"
#include "tools/korva/support/library_answer.h"

namespace korva {
namespace tool {
namespace {

// A path as a shell word: in double quotes when it holds a blank.
std::string ShellWord(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

// Where a list of the user's own goes: their data directory natively, the
// program's directory on Windows (or wherever KORVA_DIR is set to).
const SearchPlace* PlaceForOwnList(const DataDirectorySearch& search) {
  // Two passes, so that a user data place wins over the program's directory wherever the two stand
  // in the list.
  for (const SearchPlace& place : search.places)
    if (place.origin == PlaceOrigin::kUserData) return &place;
  for (const SearchPlace& place : search.places)
    if (place.origin == PlaceOrigin::kProgramDirectory) return &place;
  return nullptr;
}

}  // namespace

// The parts work as a stack: for "/usr/bin/../share" the root "/" is set aside, "usr" and "bin"
// are pushed, ".." pops "bin" and "share" is pushed, which gives "/usr/share". Only the text is
// looked at, so symbolic links are not followed.
std::string FoldParentSteps(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  char separator = 0;  // the first one met
  // The separators in front ("/", or the two of a share, "\\server") stay.
  std::size_t root = 0;
  while (root < path.size() && (path[root] == '/' || path[root] == '\\')) ++root;
  // Runs one step past the last character, so that the final part is closed as if a separator came
  // after it.
  for (std::size_t i = root; i <= path.size(); ++i) {
    const bool end = i == path.size() || path[i] == '/' || path[i] == '\\';
    if (!end) {
      part += path[i];
      continue;
    }
    // A ".." with no part before it to remove is kept: "../../a" comes back unchanged. Empty parts
    // and "." are dropped, so doubled and trailing separators vanish.
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (i < path.size() && separator == 0) separator = path[i];
    part.clear();
  }
  if (separator == 0) separator = '/';
  std::string folded = path.substr(0, root);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) folded += separator;
    folded += parts[i];
  }
  return folded;
}

DataDirectorySearch SearchDataDirectory() {
  DataDirectorySearch search;
  search.places = DataDirectorySearchPlaces();
  // The size stands for "none yet". With three places of which the second and third are usable, it
  // goes from 3 to 1 and stays there, as the test below then fails.
  search.chosen = search.places.size();
  for (std::size_t i = 0; i < search.places.size(); ++i) {
    const bool holds = HoldsUsableCatalogue(search.places[i].directory);
    search.holds_catalogue.push_back(holds);
    if (holds && search.chosen == search.places.size()) search.chosen = i;
  }
  return search;
}

const char* PlaceOriginName(PlaceOrigin origin) {
  switch (origin) {
    case PlaceOrigin::kKorvaDir: return "KORVA_DIR";
    case PlaceOrigin::kUserData: return "XDG_DATA_HOME";
    case PlaceOrigin::kSystemData: return "XDG_DATA_DIRS";
    case PlaceOrigin::kProgramDirectory: return "program directory";
  }
  return "";
}

std::string InstalledSampleDirectory() {
  const std::string program = WithoutFinalSeparator(ProgramDirectory());
  // An empty directory has to stop here, or the joined path would start at the root of the file
  // system.
  if (program.empty()) return "";
  const std::string sample = FoldParentSteps(program + "/" + KORVA_SAMPLE_FROM_PROGRAM);
  return HoldsUsableCatalogue(sample) ? sample : "";
}

std::string OwnListHint(const DataDirectorySearch& search) {
  // Null when the search lists neither kind of place; the hint then prints the word DIR instead of
  // a path.
  const SearchPlace* own = PlaceForOwnList(search);
  std::string hint = "Pack a list into one of them with 'korva pack LIST -o " +
                     (own ? ShellWord(ShownPath(own->directory)) : std::string("DIR")) +
                     "', set KORVA_DIR to a data directory, or name one with --dir DIR.";
  // Looked up on each call, so the second line appears only while the sample holds a usable
  // catalogue.
  const std::string sample = InstalledSampleDirectory();
  if (!sample.empty())
    hint += "\nThe sample list installed with korva is in " + ShownPath(sample) +
            " (try --dir " + ShellWord(ShownPath(sample)) + ").";
  return hint;
}

std::string NoDataDirectoryMessage(const DataDirectorySearch& search) {
  std::string message =
      "no data directory: none of these places holds a KORMAN.REC of 40 bytes or more:\n";
  for (const SearchPlace& place : search.places)
    message += "  " + ShownPath(place.directory) + " (" + PlaceOriginName(place.origin) + ")\n";
  return message + OwnListHint(search);
}

bool ChooseDataDirectory(bool named, const std::string& given, std::string& directory,
                         std::string& error) {
  // A named directory is taken as it is: no search runs, and whether it holds a catalogue is not
  // checked here.
  if (named) {
    directory = given;
    return true;
  }
  const DataDirectorySearch search = SearchDataDirectory();
  // On this path `directory` keeps the value the caller gave it.
  if (!search.Found()) {
    error = NoDataDirectoryMessage(search);
    return false;
  }
  directory = search.places[search.chosen].directory;
  return true;
}

}  // namespace tool
}  // namespace korva
