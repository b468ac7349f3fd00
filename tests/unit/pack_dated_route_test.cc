// SPDX-License-Identifier: MIT
// Dated routes through the packer and back: the brackets of a route list
// line stored as words a logging program shows, errors at the line for a
// bad period, and pack, unpack, pack again giving the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/overlay_opening.h"
#include "data/overlay_reader.h"
#include "pack/list_unpacker.h"
#include "pack/packed_files.h"
#include "pack/route_list.h"
#include "tests/support/route_list_forms.h"

namespace korva {
namespace {

bool Pack(const std::string& text, pack::PackedFiles& files, std::vector<std::string>& errors) {
  pack::RouteList list;
  return testing::ParseRouteList(text, "dated.txt", list, errors) &&
         testing::BuildDataFilesOf(list, "dated.txt", files, errors);
}

// Unpacks `files` into route list text, as korva unpack writes it.
std::string Unpack(const pack::PackedFiles& files) {
  OpenedOverlay overlay;
  ReadBuffers buffers;
  EXPECT_EQ(OpenOverlayOfPair(files.values, BytesSource(files.overlay), overlay, buffers),
            OverlayOpening::kOpened);
  pack::RouteList list;
  pack::UnpackReport report;
  pack::UnpackRouteList(overlay, buffers, files.values, files.values.EntryCount, list, report);
  EXPECT_TRUE(report.losses.empty()) << report.losses[0];
  EXPECT_TRUE(pack::ProveRouteList(overlay, buffers, files.values, list, report))
      << report.losses[0];
  return pack::FormatRouteList(list);
}

// The one text block of a list whose one route is dated, worked out by
// hand: character 0 and the padding are blanks; character k (0 to 55) is
// byte k shifted right by one; the low bits of bytes 7j + 1 to 7j + 7 are
// character 56 + j, a blank (bit 5 set), so bytes 6, 13, ..., 55 end in 1.
TEST(PackDatedRoute, StoredAsTheWordsOfItsPeriod) {
  pack::PackedFiles files;
  std::vector<std::string> errors;
  ASSERT_TRUE(Pack("issue: 7\nlabel: D\nVP2ETN  JN1RVS  [from 2009-05-23]\n", files, errors))
      << errors[0];
  const std::uint8_t expected[56] = {
      0x40,                                            // character 0, a blank
      0x94, 0x9C, 0x62, 0xA4, 0xAC, 0xA7,              // J N 1 R V S (byte 6: +1)
      0x40, 0x50, 0xA2, 0xA6, 0x9E, 0xE6, 0x41,        // ' ' ( Q S O s ' '(+1)
      0xCC, 0xE4, 0xDE, 0xDA, 0x40,                    // f r o m ' '
      0x64, 0x61, 0x60, 0x72, 0x5A, 0x60, 0x6A, 0x5A,  // 2 0(+1) 0 9 - 0 5 -
      0x65, 0x66, 0x52,                                // 2(+1) 3 )
      0x40, 0x40, 0x40, 0x40, 0x41, 0x40, 0x40, 0x40,  // blanks; byte 34 +1
      0x40, 0x40, 0x40, 0x41, 0x40, 0x40, 0x40, 0x40,  // byte 41 +1
      0x40, 0x40, 0x41, 0x40, 0x40, 0x40, 0x40, 0x40,  // byte 48 +1
      0x40, 0x41};                                     // byte 55 +1
  const std::int64_t at = 56 * (static_cast<std::int64_t>(files.values.TextBase) - 1) - 1;
  ASSERT_GE(files.overlay.size(), static_cast<std::size_t>(at + 56));
  EXPECT_EQ(files.overlay.substr(static_cast<std::size_t>(at), 56),
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(PackDatedRoute, PackUnpackPackGivesTheSameBytes) {
  const std::string text =
      "issue: 7\nlabel: D\n"
      "VP2ETN  K1XYZ   [until 2009-05-22]\n"
      "VP2ETN  JN1RVS  [from 2009-05-23]\n"
      "VP2ETN  W2ABC direct  [2001-01-01..2009-05-22]\n"
      "VP2ETN  LOTW\n"
      "QA1AB   H [from 2010-01-01]\n"
      "QA1AC   W1XYZ [see QRZ]\n"
      "QA1AD   W1XYZ [from now on]\n";
  pack::PackedFiles first, second;
  std::vector<std::string> errors;
  ASSERT_TRUE(Pack(text, first, errors)) << errors[0];
  const std::string unpacked = Unpack(first);
  EXPECT_EQ(unpacked,
            "# Korva route list\nissue: 7\nlabel: D\n\n"
            "QA1AB H [from 2010-01-01]\n"
            "QA1AC W1XYZ [see QRZ]\n"
            "QA1AD W1XYZ [from now on]\n"
            "VP2ETN K1XYZ [until 2009-05-22]\n"
            "VP2ETN JN1RVS [from 2009-05-23]\n"
            "VP2ETN W2ABC direct [2001-01-01..2009-05-22]\n"
            "VP2ETN LOTW\n");
  ASSERT_TRUE(Pack(unpacked, second, errors)) << errors[0];
  EXPECT_EQ(second.overlay, first.overlay);
  EXPECT_EQ(second.catalogue, first.catalogue);
}

// A list made in memory holds its texts as they are: the brackets stored
// as text, as a packer before dated routes stored them. The way back
// writes them as they are, and says the list now packs into another
// answer rather than claiming the same.
TEST(PackDatedRoute, BracketsStoredAsTextAreReportedOnTheWayBack) {
  pack::RouteList list;
  list.issue = 7;
  list.label = "D";
  list.routes.push_back({"VP2ETN", "JN1RVS [from 2009-05-23]", false, 0});
  pack::PackedFiles files;
  std::vector<std::string> errors;
  ASSERT_TRUE(testing::BuildDataFilesOf(list, "memory", files, errors)) << errors[0];
  OpenedOverlay overlay;
  ReadBuffers buffers;
  ASSERT_EQ(OpenOverlayOfPair(files.values, BytesSource(files.overlay), overlay, buffers),
            OverlayOpening::kOpened);
  pack::RouteList unpacked;
  pack::UnpackReport report;
  pack::UnpackRouteList(overlay, buffers, files.values, files.values.EntryCount, unpacked,
                        report);
  ASSERT_EQ(unpacked.routes.size(), 1u);
  EXPECT_EQ(unpacked.routes[0].text, "JN1RVS [from 2009-05-23]");
  EXPECT_FALSE(pack::ProveRouteList(overlay, buffers, files.values, unpacked, report));
  EXPECT_FALSE(report.losses.empty());
}

TEST(PackDatedRoute, BadPeriodsAreRefusedAtTheirLine) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"QA1AA  W1XYZ [from 2009-13-01]",
       "dated.txt:3: QSO date '2009-13-01' is not a day written YYYY-MM-DD (as 2009-05-23)"},
      {"QA1AA  W1XYZ [until 2009-02-29]", "dated.txt:3: QSO date '2009-02-29' is not a day"},
      {"QA1AA  W1XYZ [from 23.05.2009]", "dated.txt:3: QSO date '23.05.2009' is not a day"},
      {"QA1AA  W1XYZ [2009-05-23..2009-05-22]",
       "dated.txt:3: the QSO period ends (2009-05-22) before it begins (2009-05-23)"},
      {"QA1AA  [from 2009-05-23]", "dated.txt:3: no route in front of the QSO period"},
      {"QA1AA  @ W1XYZ [from 2009-05-23]", "dated.txt:3: a NOT-via route cannot carry QSO dates"},
      {"QA1AA  W1XYZ(95CB) [from 2009-05-23]", "dated.txt:3: route 'W1XYZ(95CB)' holds 'CB)'"},
      {"QA1AA  Direct to P.O. Box 1234, Springfield, MA 01101 [2001-01-01..2009-05-22]",
       "in 83 characters; a text block holds at most 63, so shorten the route by 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    pack::PackedFiles files;
    std::vector<std::string> errors;
    EXPECT_FALSE(Pack(std::string("issue: 7\nlabel: D\n") + c.line + "\n", files, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
  }
  // The longest route that fits: 63 characters with the words.
  pack::PackedFiles files;
  std::vector<std::string> errors;
  const std::string route(63 - 23, 'x');
  EXPECT_TRUE(Pack("issue: 7\nlabel: D\nQA1AA " + route + " [from 2009-05-23]\n", files,
                   errors))
      << errors[0];
}

}  // namespace
}  // namespace korva
