// SPDX-License-Identifier: MIT
// When a pair was made: the two spellings of the time, the route list's
// made: line, header field 7 as the packer writes it and the unpacker reads
// it back, answers that stay as they were, and korva_info over a header
// written by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/korva_list.h"
#include "data/overlay_opening.h"
#include "format/header_fields.h"
#include "format/made_time.h"
#include "pack/list_unpacker.h"
#include "pack/route_list.h"
#include "pack/route_table.h"
#include "tests/support/hand_packed_overlay.h"
#include "tests/support/memory_platform.h"
#include "tests/support/route_tables.h"
#include "tests/unit/pack_lookup_helper.h"

namespace korva {
namespace {

// Each row is checked in four directions: both spellings parse to the same seconds, and the
// seconds format back to both. The second row falls on the leap day of a century year divisible by
// 400: day 11016 after 1970-01-01 gives 11016 * 86400 + 43200 = 951825600.
TEST(MadeTime, BothFormsReadAndWrite) {
  const struct {
    const char* text;
    const char* header;
    std::int64_t seconds;
  } kRows[] = {
      {"1970-01-01T00:00:00Z", "1970-01-01 00:00:00", 0},
      {"2000-02-29T12:00:00Z", "2000-02-29 12:00:00", 951825600},
      {"2026-12-25T23:30:05Z", "2026-12-25 23:30:05", 1798241405},
      {"9999-12-31T23:59:59Z", "9999-12-31 23:59:59", kLatestMadeTime},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    // Set to -1 before each parse because 0 is a valid result (the first row); a parser that
    // returned true without storing a value would show up.
    std::int64_t seconds = -1;
    EXPECT_TRUE(ParseMadeTime(row.text, seconds));
    EXPECT_EQ(seconds, row.seconds);
    seconds = -1;
    EXPECT_TRUE(ParseMadeHeaderText(row.header, seconds));
    EXPECT_EQ(seconds, row.seconds);
    EXPECT_EQ(MadeTimeText(row.seconds), row.text);
    EXPECT_EQ(MadeHeaderText(row.seconds), row.header);
  }
  std::int64_t seconds = 0;
  // Near misses, mostly one departure from the accepted form each: no time of day, a blank for the
  // T, no Z, lower case, a day the month lacks, a moment before 1970, month, day, hour, minute or
  // second out of range, a sign in the year, a trailing blank.
  for (const char* bad :
       {"", "2026-12-25", "2026-12-25 23:30:05", "2026-12-25T23:30:05", "2026-12-25t23:30:05z",
        "2026-02-29T00:00:00Z", "1900-02-29T00:00:00Z", "1969-12-31T23:59:59Z",
        "2026-00-10T00:00:00Z", "2026-12-32T00:00:00Z", "2026-12-25T24:00:00Z",
        "2026-12-25T23:60:00Z", "2026-12-25T23:30:60Z", "+026-12-25T23:30:05Z",
        "2026-12-25T23:30:05Z "})
    EXPECT_FALSE(ParseMadeTime(bad, seconds)) << bad;
  // The two parsers don't accept each other's spelling: the T and Z form is refused here, just as
  // the blank-separated form is refused above.
  EXPECT_FALSE(ParseMadeHeaderText("2026-12-25T23:30:05Z", seconds));
  EXPECT_FALSE(ParseMadeHeaderText("2026-12-25 23:30:05 ", seconds));
}

// Holds no made: line, so a test can put its own in front or set the time on the parsed table.
const char kList[] =
    "issue: 12\nlabel: Winter\nQA1AA QA1MGR\nQA2BB @ QA2OLD\nQA3CC Direct only - SASE\n";

// The keyword is taken in either case and blanks around the value are dropped. A second made: line
// is refused even when it repeats the same time.
TEST(MadeTime, TheListsMadeLineIsCheckedOnce) {
  const struct {
    const char* line;
    const char* error_part;  // nullptr: accepted
  } kRows[] = {
      {"made: 2026-12-25T23:30:05Z\n", nullptr},
      {"MADE:   2026-12-25T23:30:05Z  \n", nullptr},
      {"made: 2026-12-25 23:30:05\n", ":1: made '2026-12-25 23:30:05' is not a time in UTC"},
      {"made: 2026-02-30T00:00:00Z\n", "is not a time in UTC"},
      {"made:\n", "is not a time in UTC"},
      {"made: 2026-12-25T23:30:05Z\nmade: 2026-12-25T23:30:05Z\n",
       ":2: 'made:' given again (first on line 1)"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.line);
    pack::RouteTable list;
    std::vector<std::string> errors;
    const bool ok = pack::ParseRouteTable(std::string(row.line) + kList, "l", list, errors);
    if (row.error_part == nullptr) {
      // The streamed errors[0] is evaluated only if the check fails, so an empty error list does
      // no harm on success.
      EXPECT_TRUE(ok) << errors[0];
      EXPECT_EQ(list.made, "2026-12-25T23:30:05Z");
    } else {
      // Fatal on purpose: if the list were accepted, errors could be empty and the next line would
      // index past its end.
      ASSERT_FALSE(ok);
      EXPECT_NE(errors[0].find(row.error_part), std::string::npos) << errors[0];
    }
  }
}

// Two packs of one list, with and without a made: line.
struct TwoPacks {
  pack::PackedFiles with, without;
  // Both packs come from one parsed table, so the time is their one difference in input. EXPECT is
  // used because gtest's ASSERT macros return from the function and can't be used in a
  // constructor.
  TwoPacks() {
    pack::RouteTable list;
    std::vector<std::string> errors;
    EXPECT_TRUE(pack::ParseRouteTable(std::string(kList), "l", list, errors));
    EXPECT_TRUE(testing::BuildDataFilesOf(list, "l", without, errors));
    // Must follow the build of `without`. It is set in the list's spelling, and the packer turns
    // it into the header's.
    list.made = "2026-12-25T23:30:05Z";
    EXPECT_TRUE(testing::BuildDataFilesOf(list, "l", with, errors));
  }
};

TEST(MadeTime, ThePackerWritesHeaderField7AndAnswersStayTheSame) {
  TwoPacks packs;
  EXPECT_EQ(packs.with.catalogue, packs.without.catalogue);
  // Without this difference the equal answers below would prove nothing.
  EXPECT_NE(packs.with.overlay, packs.without.overlay);
  for (const pack::PackedFiles* files : {&packs.with, &packs.without}) {
    // Fresh for each pack: a header read can leave earlier field values in place, so a shared
    // object could carry the first pack's time into the second.
    OpenedOverlay overlay;
    ReadBuffers buffers;
    ASSERT_EQ(OpenOverlayOfPair(files->values, BytesSource(files->overlay), overlay, buffers),
              OverlayOpening::kOpened);
    EXPECT_EQ(overlay.Header[kHeaderMadeField],
              files == &packs.with ? "2026-12-25 23:30:05" : "");
    // The neighbours up to field 14 stay empty in both packs, so writing the time shifts no later
    // field.
    for (int field = 8; field <= 14; ++field) EXPECT_EQ(overlay.Header[field], "") << field;
  }
  // What the exports answer, title line included, does not change.
  for (const char* call : {"QA1AA", "QA2BB", "QA3CC", "QZ9ZZ", ""}) {
    SCOPED_TRACE(call);
    std::string with_answer, without_answer;
    for (const pack::PackedFiles* files : {&packs.with, &packs.without}) {
      testing::PackedLookup lookup(*files);
      // Filled with NULs so that the text can be read as a C string up to its end.
      std::vector<char> buffer(1 << 16, '\0');
      const std::int32_t full = LookUpCallsignFull(Library, call, buffer.data());
      std::vector<char> brief(1 << 16, '\0');
      const std::int32_t briefly = LookUpCallsign(Library, call, brief.data());
      (files == &packs.with ? with_answer : without_answer) =
          std::to_string(full) + buffer.data() + std::to_string(briefly) + brief.data();
    }
    // Each string joins the result numbers and texts of the full and the brief call, so a change
    // in any of the four fails here. The calls include one that is not in the list and an empty
    // one.
    EXPECT_EQ(with_answer, without_answer);
  }
}

// Goes full circle: overlay to table, table to text, text to table, table to overlay.
TEST(MadeTime, UnpackGivesTheMadeLineBack) {
  TwoPacks packs;
  for (const pack::PackedFiles* files : {&packs.with, &packs.without}) {
    OpenedOverlay overlay;
    ReadBuffers buffers;
    ASSERT_EQ(OpenOverlayOfPair(files->values, BytesSource(files->overlay), overlay, buffers),
              OverlayOpening::kOpened);
    pack::RouteTable list;
    pack::UnpackReport report;
    pack::UnpackRouteList(overlay, buffers, files->values, files->values.EntryCount, list,
                          report);
    EXPECT_TRUE(report.losses.empty());
    const std::string text = pack::FormatRouteList(list);
    // The newlines on both sides require a whole line of its own, after some earlier line.
    const bool has_line = text.find("\nmade: 2026-12-25T23:30:05Z\n") != std::string::npos;
    EXPECT_EQ(has_line, files == &packs.with) << text;
    EXPECT_TRUE(pack::ProveRouteList(overlay, buffers, files->values, list, report));
    // Packed again from the text, the same overlay byte for byte.
    pack::RouteTable again;
    pack::PackedFiles repacked;
    std::vector<std::string> errors;
    ASSERT_TRUE(pack::ParseRouteTable(std::string(text), "again", again, errors));
    ASSERT_TRUE(testing::BuildDataFilesOf(again, "again", repacked, errors));
    // The second parse and build use the name "again" instead of "l", so equal bytes also show
    // that this name does not reach the overlay.
    EXPECT_EQ(repacked.overlay, files->overlay);
  }
}

// korva_info over files written by hand: header field 7 as the packer
// writes it, with the seven-bit block made by the tests' own writer.
class ListInfo : public ::testing::Test {
 protected:
  ListInfo() : platform_(fs_) {}

  // Writes a catalogue and its overlay into the memory file system. The overlay's name contains
  // the issue, so publishing 13 after 12 replaces the catalogue but leaves KV12.OVL in place.
  void Publish(const std::string& issue, const std::string& label, const std::string& made) {
    testing::HandOverlay o = testing::BuildOverlay(issue, {"QA1AA=QA1MGR"});
    // Fields end in NUL: "HAND" is field 1, the issue field 2, four NULs make 3 to 6 empty, `made`
    // is field 7, seven NULs make 8 to 14 empty, and "32" is field 15, the character base.
    std::string header = std::string("HAND") + '\0' + issue + '\0' + std::string(4, '\0') +
                         made + '\0' + std::string(7, '\0') + "32" + '\0';
    // 64 characters of seven bits fill exactly 56 bytes. With issue "12" and a 20-character time
    // the fields take 43 characters; a header beyond 64 would be cut.
    header.resize(64, '\0');
    // Replaces 56 bytes with 56, so whatever follows the header keeps its position.
    o.bytes.replace(0, 56, testing::SevenBitBlock(header));
    fs_.files["C:\\LIST\\KORMAN.REC"] = testing::CatalogueBytes(issue, label, o);
    fs_.files["C:\\LIST\\KV" + issue + ".OVL"] = o.bytes;
  }

  // Declared before platform_, which is constructed from it; members are built in this order and
  // destroyed in reverse.
  testing::MemoryFileSystem fs_;
  testing::MemoryPlatform platform_;
};

TEST_F(ListInfo, GivesIssueLabelAndTimeMade) {
  Publish("12", "Winter", "2026-12-25 23:30:05");
  korva_list* list = nullptr;
  ASSERT_EQ(korva_open("C:\\LIST\\", &list), KORVA_OK);
  korva_list_info info;
  // A fill pattern makes any field that korva_info leaves unwritten visible. The size has to be
  // set after it, since the call checks it.
  std::memset(&info, 0x5A, sizeof info);
  info.size = sizeof info;
  ASSERT_EQ(korva_info(list, &info), KORVA_OK);
  EXPECT_EQ(info.size, sizeof info);
  EXPECT_EQ(info.issue, 12);
  EXPECT_STREQ(info.label, "Winter");
  EXPECT_EQ(info.label_length, 6u);
  EXPECT_STREQ(info.made, "2026-12-25T23:30:05Z");
  EXPECT_EQ(info.made_time, 1798241405);

  // The answers are as without the field.
  std::vector<char> answer(512);
  std::size_t length = 0;
  std::int32_t result = 0;
  ASSERT_EQ(korva_lookup(list, "QA1AA", KORVA_BRIEF, answer.data(), answer.size(), &length,
                         &result),
            KORVA_OK);
  // Built from the returned length, so the check covers the exact extent of the answer.
  EXPECT_EQ(std::string(answer.data(), length),
            "Korva QSL Manager List, Issue 12, Winter\r\nQA1MGR\r\n");

  // A new pair is seen after korva_reopen only; one that does not say
  // when it was made gives -1 and "".
  Publish("13", std::string(300, 'L'), "");
  ASSERT_EQ(korva_info(list, &info), KORVA_OK);
  EXPECT_EQ(info.issue, 12);
  ASSERT_EQ(korva_reopen(list), KORVA_OK);
  // `info` still holds issue 12's time, so the -1 and "" below must have been written by this
  // call.
  ASSERT_EQ(korva_info(list, &info), KORVA_OK);
  EXPECT_EQ(info.issue, 13);
  EXPECT_EQ(info.made_time, -1);
  EXPECT_STREQ(info.made, "");
  // The length is that of the whole label, while the text is cut to 255 characters; comparing the
  // two tells a caller that something was cut.
  EXPECT_EQ(info.label_length, 300u);
  EXPECT_EQ(std::string(info.label), std::string(255, 'L'));
  korva_close(list);
}

// The list's spelling, a plain word and month 13 all read as an unknown time, and the pair still
// opens.
TEST_F(ListInfo, AFieldThatIsNoTimeIsNotKnownAndMisuseWritesNothing) {
  for (const char* field : {"2026-12-25T23:30:05Z", "yesterday", "2026-13-01 00:00:00"}) {
    SCOPED_TRACE(field);
    Publish("12", "Winter", field);
    korva_list* list = nullptr;
    ASSERT_EQ(korva_open("C:\\LIST\\", &list), KORVA_OK);
    korva_list_info info;
    info.size = sizeof info;
    ASSERT_EQ(korva_info(list, &info), KORVA_OK);
    EXPECT_EQ(info.made_time, -1);
    EXPECT_STREQ(info.made, "");

    korva_list_info untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    // One byte short is already refused, and the comparison below shows that not even the fields
    // that would fit are written.
    untouched.size = sizeof untouched - 1;
    const korva_list_info before = untouched;
    EXPECT_EQ(korva_info(list, &untouched), KORVA_MISUSE);
    EXPECT_EQ(std::memcmp(&before, &untouched, sizeof before), 0);
    EXPECT_EQ(korva_info(list, nullptr), KORVA_MISUSE);
    EXPECT_EQ(korva_info(nullptr, &info), KORVA_MISUSE);
    korva_close(list);
  }
}

}  // namespace
}  // namespace korva
