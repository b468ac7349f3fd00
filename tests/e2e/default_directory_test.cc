// SPDX-License-Identifier: MIT
// The handle interface's search for the data directory on real files and
// the real environment, through the library a host links (libkorva.so,
// KORVA64.DLL, or the 32-bit build's static list library): KORVA_DIR and,
// natively, XDG_DATA_HOME lead korva_open_default to the list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/korva_list.h"
#include "tests/support/hand_packed_overlay.h"
#include "tests/support/scratch_directory.h"

namespace korva {
namespace {

using ::korva::testing::EnvironmentVariable;
using ::korva::testing::ScratchDirectory;

// KV7.OVL and its catalogue in `leaf` of the scratch directory.
void PutList(const ScratchDirectory& dir, const std::string& leaf) {
  const testing::HandOverlay o = testing::BuildOverlay("7", {"K1A=ONE"});
  dir.MakeDirectory(leaf);
  dir.MakeFile(leaf + "/KORMAN.REC", testing::CatalogueBytes("7", "May", o));
  dir.MakeFile(leaf + "/KV7.OVL", o.bytes);
}

std::string FoundDirectory(int& status) {
  std::size_t length = 0;
  status = korva_find_directory(nullptr, 0, &length);
  if (status != KORVA_TOOSMALL) return "";
  std::vector<char> room(length + 1);
  status = korva_find_directory(room.data(), room.size(), &length);
  return std::string(room.data(), length);
}

std::string LookedUp(korva_list* list) {
  char answer[256];
  std::size_t length = 0;
  std::int32_t result = 0;
  if (korva_lookup(list, "K1A", KORVA_BRIEF, answer, sizeof answer, &length, &result) !=
      KORVA_OK)
    return "";
  return std::string(answer, length);
}

class DefaultDirectoryOnDisk : public ::testing::Test {
 protected:
  DefaultDirectoryOnDisk()
      : korva_dir_("KORVA_DIR"), data_home_("XDG_DATA_HOME"), data_dirs_("XDG_DATA_DIRS") {
    // Natively the user's and the system's data directories are searched:
    // here they are empty directories of the test's own.
    dir_.MakeDirectory("none");
    data_home_.Set(dir_.SystemPath("none"));
    data_dirs_.Set(dir_.SystemPath("none"));
  }
  ScratchDirectory dir_;
  EnvironmentVariable korva_dir_, data_home_, data_dirs_;
};

TEST_F(DefaultDirectoryOnDisk, KorvaDirLeadsToTheList) {
  PutList(dir_, "list");
  korva_dir_.Set(dir_.SystemPath("list"));
  int status = -1;
  EXPECT_EQ(FoundDirectory(status), dir_.SystemPath("list"));
  EXPECT_EQ(status, KORVA_OK);

  char places[4096];
  std::size_t length = 0;
  ASSERT_EQ(korva_search_places(places, sizeof places, &length), KORVA_OK);
  const std::string first = std::string(places, length).substr(0, length);
  EXPECT_EQ(first.substr(0, first.find('\n')), dir_.SystemPath("list"));

  korva_list* list = nullptr;
  ASSERT_EQ(korva_open_default(&list), KORVA_OK);
  EXPECT_EQ(LookedUp(list), "Korva QSL Manager List, Issue 7, May\r\nONE\r\n");
  korva_close(list);
}

TEST_F(DefaultDirectoryOnDisk, ACatalogueUnder40BytesIsPassedOver) {
  dir_.MakeDirectory("short");
  dir_.MakeFile("short/KORMAN.REC", std::string(39, '7'));
  korva_dir_.Set(dir_.SystemPath("short"));
  int status = -1;
  EXPECT_NE(FoundDirectory(status), dir_.SystemPath("short"));
}

#if !defined(_WIN32)
TEST_F(DefaultDirectoryOnDisk, XdgDataHomeLeadsToTheListNatively) {
  PutList(dir_, "korva");
  korva_dir_.Remove();
  data_home_.Set(dir_.path());
  int status = -1;
  EXPECT_EQ(FoundDirectory(status), dir_.path() + "/korva");
  korva_list* list = nullptr;
  ASSERT_EQ(korva_open_default(&list), KORVA_OK);
  EXPECT_EQ(LookedUp(list), "Korva QSL Manager List, Issue 7, May\r\nONE\r\n");
  korva_close(list);
}
#endif

}  // namespace
}  // namespace korva
