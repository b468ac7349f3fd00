// SPDX-License-Identifier: MIT
// Where the list lives when nobody names its directory: the places a host
// or the tool looks, in order, and the first of them that holds a usable
// catalogue.
//
// Natively (where the system has shared data directories):
//   1. $KORVA_DIR, when set and not empty;
//   2. $XDG_DATA_HOME/korva ($HOME/.local/share/korva when XDG_DATA_HOME
//      is unset, empty or relative; no place when there is no home either);
//   3. korva under each absolute entry of $XDG_DATA_DIRS
//      (/usr/local/share:/usr/share when it is unset or empty);
//   4. the directory of the host program's executable.
// On Windows: 1 and 4.
#ifndef KORVA_LOCATION_DATA_DIRECTORY_SEARCH_H_
#define KORVA_LOCATION_DATA_DIRECTORY_SEARCH_H_

#include <cstddef>
#include <string>
#include <vector>

namespace korva {

// What put a place on the list.
enum class PlaceOrigin {
  kKorvaDir,          // the environment variable KORVA_DIR
  kUserData,          // $XDG_DATA_HOME/korva or its default under $HOME
  kSystemData,        // korva under an entry of $XDG_DATA_DIRS
  kProgramDirectory,  // the directory of the host program's executable
};

struct SearchPlace {
  // Absolute (a relative KORVA_DIR is taken from the current directory),
  // without a final separator unless it is a root ("/", "C:\").
  std::string directory;
  PlaceOrigin origin;
};

// The places in the order they are tried; a text met twice is kept only
// where it comes first. Reads the environment, the home directory and the
// host program's path anew at each call; opens nothing.
std::vector<SearchPlace> DataDirectorySearchPlaces();

// True when `directory` holds a usable catalogue: a KORMAN.REC of at
// least 40 bytes, the size KvSetPath requires. The file is opened shared,
// for reading only, so that a lookup in progress elsewhere (which holds
// the catalogue) does not hide its directory from the search; nothing is
// created, deleted or locked.
bool HoldsUsableCatalogue(const std::string& directory);

// The index of the first of `places` that holds a usable catalogue, or
// places.size() when none does.
std::size_t FirstPlaceHoldingCatalogue(const std::vector<SearchPlace>& places);

// `text` without its final separators ('/' or '\'), a root kept as it is.
std::string WithoutFinalSeparator(const std::string& text);

}  // namespace korva

#endif  // KORVA_LOCATION_DATA_DIRECTORY_SEARCH_H_
