// SPDX-License-Identifier: MIT
// korva_info through the library a host links (libkorva.so, KORVA64.DLL
// under Wine, or the 32-bit build's static list library), over lists the
// packer published on disk: the time made of a list's made: line, none for
// a list without it, and the new pair's after a pack switched it in and the
// list was reopened.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/korva_list.h"
#include "pack/packer.h"
#include "tests/support/scratch_directory.h"

namespace korva {
namespace {

korva_list_info InfoOf(korva_list* list) {
  korva_list_info info;
  std::memset(&info, 0x5A, sizeof info);
  info.size = sizeof info;
  EXPECT_EQ(korva_info(list, &info), KORVA_OK);
  return info;
}

void Pack(const std::string& text, const std::string& dir) {
  std::vector<std::string> errors;
  ASSERT_TRUE(pack::PackRouteListText(text, "list.txt", dir, errors))
      << (errors.empty() ? "" : errors[0]);
}

TEST(ListInfoOnDisk, GivesTheTimeMadeAcrossASwitch) {
  ASSERT_GE(korva_list_version(), 1002000);
  testing::ScratchDirectory scratch;
  scratch.MakeDirectory("list");
  const std::string dir = scratch.SystemPath("list");
  Pack("issue: 5\nlabel: Autumn\nmade: 2026-09-30T08:15:00Z\nQA1AA QA1MGR\n", dir);
  korva_list* list = nullptr;
  ASSERT_EQ(korva_open(dir.c_str(), &list), KORVA_OK);
  korva_list_info info = InfoOf(list);
  EXPECT_EQ(info.issue, 5);
  EXPECT_STREQ(info.label, "Autumn");
  EXPECT_EQ(info.label_length, 6u);
  EXPECT_STREQ(info.made, "2026-09-30T08:15:00Z");
  EXPECT_EQ(info.made_time, 1790756100);

  // A new issue switched in: the open list keeps its pair until reopened.
  Pack("issue: 6\nlabel: Winter\nmade: 2026-12-24T20:00:00Z\nQA1AA QA1NEW\n", dir);
  EXPECT_EQ(InfoOf(list).issue, 5);
  ASSERT_EQ(korva_reopen(list), KORVA_OK);
  info = InfoOf(list);
  EXPECT_EQ(info.issue, 6);
  EXPECT_STREQ(info.made, "2026-12-24T20:00:00Z");
  EXPECT_EQ(info.made_time, 1798142400);

  // A list that does not say when it was made.
  Pack("issue: 7\nlabel: \nQA1AA QA1NEW\n", dir);
  ASSERT_EQ(korva_reopen(list), KORVA_OK);
  info = InfoOf(list);
  EXPECT_EQ(info.issue, 7);
  EXPECT_STREQ(info.label, "");
  EXPECT_EQ(info.made_time, -1);
  EXPECT_STREQ(info.made, "");

  korva_list_info small;
  small.size = 8;
  EXPECT_EQ(korva_info(list, &small), KORVA_MISUSE);
  korva_close(list);
}

}  // namespace
}  // namespace korva
