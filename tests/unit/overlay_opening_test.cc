// SPDX-License-Identifier: MIT
// Opening a pair's overlay: the one rule every reader follows.
#include "data/overlay_opening.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/overlay_reader.h"
#include "tests/support/hand_packed_overlay.h"

namespace korva {
namespace {

using testing::BuildOverlay;
using testing::HandOverlay;

CatalogueValues ValuesOf(std::int32_t issue, const HandOverlay& o, std::int32_t header_last) {
  CatalogueValues values;
  values.IssueNumber = issue;
  values.HeaderLast = header_last;
  values.EntryCount = o.entry_count;
  values.TextBase = o.text_base;
  values.ShortBase = o.short_base;
  values.HeaderBase = 0;
  return values;
}

// The status, the character base (left at its earlier 99 unless the pair
// agrees), the header fields read whatever the outcome, and the regions
// taken in every case.
TEST(OverlayOpening, OpensOnlyAPairOfOneIssue) {
  struct Case {
    const char* what;
    std::string header_issue;
    std::string field15;
    std::int32_t issue;
    std::int32_t header_last;
    bool no_source;
    OverlayOpening expected;
    std::int32_t char_base;
    const char* field2;
  } cases[] = {
      {"agreeing pair", "7", "32", 7, 0, false, OverlayOpening::kOpened, 32, "7"},
      {"character base after blanks", "7", "  33", 7, 0, false, OverlayOpening::kOpened, 33, "7"},
      {"negative issue", "-7", "32", -7, 0, false, OverlayOpening::kOpened, 32, "-7"},
      {"another issue", "8", "40", 7, 0, false, OverlayOpening::kOtherIssue, 99, "8"},
      {"issue with a blank", "7 ", "32", 7, 0, false, OverlayOpening::kOtherIssue, 99, "7 "},
      {"issue with a leading zero", "07", "32", 7, 0, false, OverlayOpening::kOtherIssue, 99, "07"},
      {"no header block read", "7", "32", 7, -1, false, OverlayOpening::kOtherIssue, 99, "old"},
      {"no file and no bytes", "7", "32", 7, 0, true, OverlayOpening::kNoOverlay, 99, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HandOverlay o = BuildOverlay(c.header_issue, {"K1A=ONE"}, {}, {}, c.field15);
    OpenedOverlay overlay;
    ReadBuffers buffers;
    overlay.CharBase = 99;
    overlay.Header[2] = "old";
    buffers.FoundInEntryBuf = 20;
    const OverlaySource source = c.no_source ? OverlaySource() : BytesSource(o.bytes);
    EXPECT_EQ(OpenOverlayOfPair(ValuesOf(c.issue, o, c.header_last), source, overlay, buffers),
              c.expected);
    EXPECT_EQ(overlay.CharBase, c.char_base);
    EXPECT_EQ(overlay.Header[2], c.field2);
    EXPECT_EQ(overlay.EntryCount, o.entry_count);
    EXPECT_EQ(overlay.TextBase, o.text_base);
    EXPECT_EQ(overlay.Size, c.no_source ? 0 : static_cast<std::int64_t>(o.bytes.size()));
    EXPECT_EQ(buffers.FoundInEntryBuf, 0);
  }
}

// A view of an empty file is an overlay of no bytes, not a missing one: its
// header reads empty and the pair is of another issue.
TEST(OverlayOpening, EmptyViewIsAnOverlayOfNoBytes) {
  MappedView empty;
  const OverlaySource source = ViewSource(empty);
  EXPECT_NE(source.Bytes, nullptr);
  EXPECT_EQ(source.Size, 0);
  OpenedOverlay overlay;
  ReadBuffers buffers;
  CatalogueValues values;
  values.IssueNumber = 1;
  EXPECT_EQ(OpenOverlayOfPair(values, source, overlay, buffers), OverlayOpening::kOtherIssue);
  EXPECT_EQ(overlay.Header[2], "");
}

}  // namespace
}  // namespace korva
