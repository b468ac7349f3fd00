// SPDX-License-Identifier: MIT
// The data directory of a command that is given no --dir: the library's
// search (KORVA_DIR, the user's and the system's data directories, the
// program's own directory), and what the tool says when no place holds a
// list.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_DATA_DIRECTORY_H_
#define KORVA_TOOLS_KORVA_SUPPORT_DATA_DIRECTORY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "location/data_directory_search.h"

namespace korva {
namespace tool {

// One run of the search: every place in order, whether each holds a
// usable catalogue, and the first that does.
struct DataDirectorySearch {
  std::vector<SearchPlace> places;
  std::vector<bool> holds_catalogue;
  std::size_t chosen = 0;  // places.size() when none holds a catalogue
  bool Found() const { return chosen < places.size(); }
};

// Looks at every place (not only up to the first that holds a catalogue),
// so that korva find can show them all.
DataDirectorySearch SearchDataDirectory();

// "KORVA_DIR", "XDG_DATA_HOME", "XDG_DATA_DIRS", "program directory".
const char* PlaceOriginName(PlaceOrigin origin);

// `path` with every "DIR/.." folded away ("/usr/bin/../share" becomes
// "/usr/share"); either separator counts, the first one met joins the
// parts.
std::string FoldParentSteps(const std::string& path);

// The directory of the sample list installed with this program
// (<prefix>/share/korva/sample natively, the zip's sample folder on
// Windows), or "" when it holds no usable catalogue.
std::string InstalledSampleDirectory();

// How to put a list into the first of the user's own places, and where
// the sample is: one or two lines, the last without a line end.
std::string OwnListHint(const DataDirectorySearch& search);

// The message for a search that found nothing: every place searched, how
// to put a list into the first of the user's own, and where the sample
// is. Several lines, the last without a line end.
std::string NoDataDirectoryMessage(const DataDirectorySearch& search);

// The data directory for a command: `given` (the user's --dir, made
// absolute) when `named`, else the directory the search chooses. False,
// with `error` set to NoDataDirectoryMessage, when the search finds none.
bool ChooseDataDirectory(bool named, const std::string& given, std::string& directory,
                         std::string& error);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_DATA_DIRECTORY_H_
