// SPDX-License-Identifier: MIT
// The data-directory search over in-memory files: the places it lists for
// every state of the environment and the home directory, the one it
// chooses, and the three functions of the handle interface that offer it.
#include "location/data_directory_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "api/korva_list.h"
#include "tests/support/hand_packed_overlay.h"
#include "tests/support/memory_platform.h"

namespace korva {
namespace {

using testing::MemoryFileSystem;
using testing::MemoryPlatform;

// Marks an environment variable as absent, which a row must be able to tell apart from one set to
// the empty string. SetVariable recognises it by content, and the leading byte 1 keeps it from
// matching a real path.
const char kUnset[] = "\x01unset";

// One row: the system as the search sees it, and what it must list and
// choose. Places are written "DIRECTORY ORIGIN", origin one of K (KORVA_DIR),
// U (user data), S (system data), P (program directory).
struct Case {
  const char* name;
  // True in the rows that expect user and system places. With false, the expected lists hold only
  // KORVA_DIR and the program's directory, even when the XDG variables are set.
  bool shared_data_directories;
  const char* korva_dir;
  const char* data_home;
  const char* data_dirs;
  // Copied straight into the file system without passing through SetVariable, so a missing home is
  // written "" here; kUnset would be taken as a path.
  const char* home;
  const char* host_path;
  // Keys must be spelled as the search lists the directory, not as the variable gives it:
  // KORVA_DIR "/srv/list/" goes with the key "/srv/list".
  std::map<std::string, std::size_t> catalogues;  // directory -> KORMAN.REC size
  std::vector<std::string> places;
  const char* chosen;  // "" for none
};

// The switch has no default, so a compiler that checks enum switches can point out a new origin.
// The '?' after it matches no expected place, so an unhandled origin fails its row.
char OriginLetter(PlaceOrigin origin) {
  switch (origin) {
    case PlaceOrigin::kKorvaDir: return 'K';
    case PlaceOrigin::kUserData: return 'U';
    case PlaceOrigin::kSystemData: return 'S';
    case PlaceOrigin::kProgramDirectory: return 'P';
  }
  return '?';
}

// For kUnset the name is not entered at all, while "" is entered as an empty value. An earlier
// value is not removed, so the caller needs a fresh file system for each row.
void SetVariable(MemoryFileSystem& fs, const char* name, const char* value) {
  if (std::strcmp(value, kUnset) != 0) fs.environment[name] = value;
}

// The catalogue's name as the search builds it: the directory, the
// library's backslash, KORMAN.REC.
std::string CatalogueIn(const std::string& directory) {
  // The directory must not be empty, because back() needs a last character. "/srv/list" gives
  // "/srv/list\KORMAN.REC", while the root "D:\" already ends in the backslash and gives
  // "D:\KORMAN.REC".
  return directory + (directory.back() == '\\' ? "" : "\\") + "KORMAN.REC";
}

// The last separator is a backslash after a path of slashes, so the search must cut there to
// arrive at "/opt/korva/bin".
const char kLinuxHost[] = "/opt/korva/bin\\korva";

// Each row checks the listing and the choice separately, since a place is listed whether or not it
// holds a catalogue. In the row with a place named twice, "/usr/share" from XDG_DATA_DIRS becomes
// "/usr/share/korva", which KORVA_DIR already named; the later ones are dropped and the place
// keeps origin K.
TEST(DataDirectorySearch, ListsThePlacesInOrderAndChoosesTheFirstWithACatalogue) {
  // What HOME "/home/op" and kLinuxHost give when no other variable counts. Rows with blank, empty
  // or relative values expect this same list, which shows that such values fall back to the
  // defaults.
  const std::vector<std::string> kDefaults = {"/home/op/.local/share/korva U",
                                              "/usr/local/share/korva S",
                                              "/usr/share/korva S", "/opt/korva/bin P"};
  const Case kCases[] = {
      {"nothing set, nothing there", true, kUnset, kUnset, kUnset, "/home/op", kLinuxHost, {},
       kDefaults, ""},
      {"the program's directory as the last resort", true, kUnset, kUnset, kUnset, "/home/op",
       kLinuxHost, {{"/opt/korva/bin", 40}}, kDefaults, "/opt/korva/bin"},
      {"a system directory before the program's", true, kUnset, kUnset, kUnset, "/home/op",
       kLinuxHost, {{"/usr/share/korva", 40}, {"/opt/korva/bin", 40}}, kDefaults,
       "/usr/share/korva"},
      {"the user's before the system's", true, kUnset, kUnset, kUnset, "/home/op", kLinuxHost,
       {{"/usr/local/share/korva", 41}, {"/home/op/.local/share/korva", 40}}, kDefaults,
       "/home/op/.local/share/korva"},
      {"39 bytes and an empty file do not count", true, kUnset, kUnset, kUnset, "/home/op",
       kLinuxHost, {{"/home/op/.local/share/korva", 39}, {"/usr/local/share/korva", 0},
                    {"/usr/share/korva", 40}},
       kDefaults, "/usr/share/korva"},
      {"KORVA_DIR first", true, "/srv/list", kUnset, kUnset, "/home/op", kLinuxHost,
       {{"/srv/list", 40}, {"/home/op/.local/share/korva", 40}},
       {"/srv/list K", "/home/op/.local/share/korva U", "/usr/local/share/korva S",
        "/usr/share/korva S", "/opt/korva/bin P"},
       "/srv/list"},
      {"KORVA_DIR without a catalogue is passed over", true, "/srv/list/", kUnset, kUnset,
       "/home/op", kLinuxHost, {{"/srv/list", 39}, {"/opt/korva/bin", 40}},
       {"/srv/list K", "/home/op/.local/share/korva U", "/usr/local/share/korva S",
        "/usr/share/korva S", "/opt/korva/bin P"},
       "/opt/korva/bin"},
      {"KORVA_DIR empty or blank is not a place", true, "  ", "", "", "/home/op", kLinuxHost,
       {}, kDefaults, ""},
      {"a relative KORVA_DIR is taken from the current directory", true, "lists", kUnset,
       kUnset, "/home/op", kLinuxHost, {{"/work\\lists", 40}},
       {"/work\\lists K", "/home/op/.local/share/korva U", "/usr/local/share/korva S",
        "/usr/share/korva S", "/opt/korva/bin P"},
       "/work\\lists"},
      {"XDG_DATA_HOME set", true, kUnset, "/xdg/", kUnset, "/home/op", kLinuxHost,
       {{"/xdg/korva", 40}},
       {"/xdg/korva U", "/usr/local/share/korva S", "/usr/share/korva S", "/opt/korva/bin P"},
       "/xdg/korva"},
      {"a relative XDG_DATA_HOME is ignored", true, kUnset, "rel/data", kUnset, "/home/op",
       kLinuxHost, {}, kDefaults, ""},
      {"HOME missing: no user place", true, kUnset, kUnset, kUnset, "", kLinuxHost, {},
       {"/usr/local/share/korva S", "/usr/share/korva S", "/opt/korva/bin P"}, ""},
      {"HOME missing, XDG_DATA_HOME set", true, kUnset, "/xdg", kUnset, "", kLinuxHost, {},
       {"/xdg/korva U", "/usr/local/share/korva S", "/usr/share/korva S", "/opt/korva/bin P"},
       ""},
      {"HOME relative counts as missing", true, kUnset, kUnset, kUnset, "home/op", kLinuxHost,
       {}, {"/usr/local/share/korva S", "/usr/share/korva S", "/opt/korva/bin P"}, ""},
      {"HOME at the root", true, kUnset, kUnset, kUnset, "/", kLinuxHost, {},
       {"/.local/share/korva U", "/usr/local/share/korva S", "/usr/share/korva S",
        "/opt/korva/bin P"},
       ""},
      {"XDG_DATA_DIRS: absolute entries in order, relative and empty ones skipped", true,
       kUnset, kUnset, "/b/:rel::/a", "/home/op", kLinuxHost, {{"/a/korva", 40}},
       {"/home/op/.local/share/korva U", "/b/korva S", "/a/korva S", "/opt/korva/bin P"},
       "/a/korva"},
      {"XDG_DATA_DIRS of the root", true, kUnset, kUnset, "/", "/home/op", kLinuxHost, {},
       {"/home/op/.local/share/korva U", "/korva S", "/opt/korva/bin P"}, ""},
      {"a place named twice is searched once, where it comes first", true,
       "/usr/share/korva", kUnset, "/usr/share:/usr/share", "/home/op", kLinuxHost, {},
       {"/usr/share/korva K", "/home/op/.local/share/korva U", "/opt/korva/bin P"}, ""},
      {"no program path: no program place", true, kUnset, kUnset, kUnset, "/home/op", "", {},
       {"/home/op/.local/share/korva U", "/usr/local/share/korva S", "/usr/share/korva S"},
       ""},
      {"Windows: KORVA_DIR, then the program's directory; XDG ignored", false, "D:\\LIST\\",
       "C:\\xdg", "C:\\share", "C:\\Users\\op", "C:\\HAM\\KORVA.EXE",
       {{"C:\\xdg\\korva", 40}, {"C:\\HAM", 40}}, {"D:\\LIST K", "C:\\HAM P"}, "C:\\HAM"},
      {"Windows: KORVA_DIR of a drive's root keeps its backslash", false, "D:", kUnset, kUnset,
       "", "C:\\HAM\\KORVA.EXE", {{"D:\\", 40}}, {"D:\\ K", "C:\\HAM P"}, "D:\\"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so that variables and files of one row cannot reach the next.
    MemoryFileSystem fs;
    fs.shared_data_directories = c.shared_data_directories;
    fs.home = c.home;
    fs.host_path = c.host_path;
    // Only a relative KORVA_DIR makes use of this: "lists" becomes "/work\lists", joined with a
    // backslash.
    fs.current_dir = "/work";
    SetVariable(fs, "KORVA_DIR", c.korva_dir);
    SetVariable(fs, "XDG_DATA_HOME", c.data_home);
    SetVariable(fs, "XDG_DATA_DIRS", c.data_dirs);
    // The content is just the digit 1 repeated, so the size alone decides whether a catalogue
    // counts: 40 bytes do, 39 do not.
    for (const auto& catalogue : c.catalogues)
      fs.files[CatalogueIn(catalogue.first)] = std::string(catalogue.second, '1');
    // Taken after the row's catalogues are in place, so that a later difference can only come from
    // the search.
    const auto files_before = fs.files;
    // The search functions take no file system argument and reach this one through the platform,
    // so it must exist before the first call. Declared after fs, it is also destroyed before it.
    MemoryPlatform platform(fs);

    const std::vector<SearchPlace> places = DataDirectorySearchPlaces();
    std::vector<std::string> listed;
    for (const SearchPlace& place : places)
      listed.push_back(place.directory + " " + OriginLetter(place.origin));
    EXPECT_EQ(listed, c.places);
    const std::size_t chosen = FirstPlaceHoldingCatalogue(places);
    // An index equal to or beyond the number of places means that no place holds a catalogue; it
    // is turned into "" to match the table.
    EXPECT_EQ(chosen < places.size() ? places[chosen].directory : std::string(), c.chosen);
    // Comparing the maps covers names and contents, so a file created by merely probing for a
    // catalogue would show up too.
    EXPECT_EQ(fs.files, files_before) << "the search created or changed a file";
    EXPECT_TRUE(fs.deleted.empty());
    EXPECT_EQ(fs.open_files, 0);
  }
}

// Several final separators go at once, of either kind, but a root keeps its own. "C:" comes back
// unchanged, so the backslash that the search lists for KORVA_DIR "D:" is not added by this
// function.
TEST(DataDirectorySearch, WithoutFinalSeparatorKeepsRoots) {
  const struct {
    const char* text;
    const char* want;
  } kCases[] = {
      {"/srv/list", "/srv/list"}, {"/srv/list//", "/srv/list"}, {"/", "/"},
      {"C:\\HAM\\", "C:\\HAM"},   {"C:\\", "C:\\"},             {"C:", "C:"},
      {"/usr/bin\\", "/usr/bin"}, {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(WithoutFinalSeparator(c.text), c.want) << c.text;
}

// The handle interface's three functions: a list in KORVA_DIR, found,
// listed and opened, and the caller's room handled as korva_lookup
// handles it.
class DefaultDirectory : public ::testing::Test {
 protected:
  // XDG_DATA_DIRS names one directory in place of the two default system ones, which makes four
  // places in all. No catalogue is written here; tests that want one call PutList.
  void SetUp() override {
    fs_.shared_data_directories = true;
    fs_.home = "/home/op";
    fs_.host_path = kLinuxHost;
    fs_.environment["KORVA_DIR"] = "/srv/list";
    fs_.environment["XDG_DATA_DIRS"] = "/usr/share";
  }
  // The issue "7" ties the two files together: the catalogue names the issue and the overlay's
  // file name KV7.OVL is formed from it. Changing one without the other leaves the list unable to
  // open.
  void PutList() {
    const testing::HandOverlay o = testing::BuildOverlay("7", {"K1A=ONE"});
    fs_.files["/srv/list\\KORMAN.REC"] = testing::CatalogueBytes("7", "May", o);
    fs_.files["/srv/list\\KV7.OVL"] = o.bytes;
  }
  // Each test puts a local MemoryPlatform over this member, which therefore outlives it.
  MemoryFileSystem fs_;
};

TEST_F(DefaultDirectory, FindDirectoryWritesIntoTheCallersRoom) {
  PutList();
  MemoryPlatform platform(fs_);
  const std::string want = "/srv/list";  // 9 bytes, and a NUL
  // Nine characters and a NUL need 10 bytes, so 10 is the smallest size that succeeds and 9
  // already fails. A failure leaves an empty string in the room, not a cut-off path.
  const struct {
    std::size_t size;
    int status;
    const char* written;  // the room afterwards, of "##########"
  } kCases[] = {
      {11, KORVA_OK, "/srv/list\0#"},  {10, KORVA_OK, "/srv/list\0#"},
      {9, KORVA_TOOSMALL, "\0##########"}, {1, KORVA_TOOSMALL, "\0##########"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    // One byte more than the path needs, so that with size 10 the last '#' shows a write past the
    // stated size.
    char room[11];
    std::memset(room, '#', sizeof room);
    std::size_t length = 0;
    EXPECT_EQ(korva_find_directory(room, c.size, &length), c.status);
    // The full length, without the NUL, is reported even when the room is too small, so a caller
    // can allocate length + 1 bytes and ask again.
    EXPECT_EQ(length, want.size());
    // Both strings are built with an explicit size because they hold NUL bytes, at which an
    // ordinary string comparison would stop.
    EXPECT_EQ(std::string(room, sizeof room), std::string(c.written, sizeof room));
  }
  std::size_t length = 0;
  // A null room of size 0 is a legitimate question for the length alone; a null room with any
  // other size is misuse.
  EXPECT_EQ(korva_find_directory(nullptr, 0, &length), KORVA_TOOSMALL);
  EXPECT_EQ(length, 9u);
  EXPECT_EQ(korva_find_directory(nullptr, 4, &length), KORVA_MISUSE);
  char room[16];
  // The length pointer is optional.
  EXPECT_EQ(korva_find_directory(room, sizeof room, nullptr), KORVA_OK);
  EXPECT_STREQ(room, "/srv/list");
}

// PutList is not called, so the places are listed even though none holds a catalogue.
TEST_F(DefaultDirectory, SearchPlacesListsEveryPlaceWithALineEnd) {
  MemoryPlatform platform(fs_);
  const std::string want =
      "/srv/list\n/home/op/.local/share/korva\n/usr/share/korva\n/opt/korva/bin\n";
  // Exactly the text and its NUL; the call below with want.size() is one byte short and must fail.
  std::vector<char> room(want.size() + 1, '#');
  std::size_t length = 0;
  EXPECT_EQ(korva_search_places(room.data(), room.size(), &length), KORVA_OK);
  EXPECT_EQ(length, want.size());
  // The appended NUL makes the comparison cover the terminator as well as the text.
  EXPECT_EQ(std::string(room.data(), room.size()), want + '\0');
  EXPECT_EQ(korva_search_places(room.data(), want.size(), &length), KORVA_TOOSMALL);
  EXPECT_EQ(room[0], '\0');
  EXPECT_EQ(korva_search_places(nullptr, 0, &length), KORVA_TOOSMALL);
  EXPECT_EQ(length, want.size());
  EXPECT_EQ(korva_search_places(nullptr, 1, &length), KORVA_MISUSE);
}

TEST_F(DefaultDirectory, OpenDefaultOpensTheListTheSearchChooses) {
  PutList();
  MemoryPlatform platform(fs_);
  korva_list* list = nullptr;
  ASSERT_EQ(korva_open_default(&list), KORVA_OK);
  char answer[256];
  std::size_t length = 0;
  std::int32_t result = 0;
  // The callsign is given in lower case although the entry's key is K1A, so this also checks that
  // case does not matter.
  ASSERT_EQ(korva_lookup(list, "k1a", KORVA_BRIEF, answer, sizeof answer, &length, &result),
            KORVA_OK);
  // The heading carries the issue and label that PutList wrote, and ONE is the text of its only
  // entry.
  EXPECT_EQ(std::string(answer, length), "Korva QSL Manager List, Issue 7, May\r\nONE\r\n");
  EXPECT_EQ(result, -1);  // one line, reported briefly
  // Has to come before the check of open_files below, which expects the list's files to be
  // released.
  korva_close(list);
  EXPECT_EQ(korva_open_default(nullptr), KORVA_MISUSE);
  EXPECT_EQ(fs_.open_files, 0);
}

TEST_F(DefaultDirectory, NoCatalogueAnywhere) {
  // One byte below the smallest usable size, in the first place searched, so a file of the right
  // name is present and still does not count.
  fs_.files["/srv/list\\KORMAN.REC"] = std::string(39, '1');
  MemoryPlatform platform(fs_);
  // Any non-null value that is never followed; it proves that a failed open sets the pointer to
  // null instead of leaving it alone.
  korva_list* list = reinterpret_cast<korva_list*>(&fs_);
  EXPECT_EQ(korva_open_default(&list), KORVA_NOCATALOGUE);
  EXPECT_EQ(list, nullptr);
  char room[8] = "#######";
  std::size_t length = 77;
  // A miss, unlike a room that is too small, must leave both the room and the length as they were;
  // 77 is a value the call would not produce by itself.
  EXPECT_EQ(korva_find_directory(room, sizeof room, &length), KORVA_NOCATALOGUE);
  EXPECT_STREQ(room, "#######") << "a miss wrote into the room";
  EXPECT_EQ(length, 77u);
}

// The number packs the text's three parts as 1 * 1000000 + 2 * 1000 + 0 = 1002000, so both
// expectations change together with the version.
TEST(ListVersion, IsOnePointTwo) {
  EXPECT_STREQ(KORVA_LIST_VERSION, "1.2.0");
  EXPECT_EQ(korva_list_version(), 1002000);
}

}  // namespace
}  // namespace korva
