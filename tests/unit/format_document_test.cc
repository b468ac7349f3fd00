// SPDX-License-Identifier: MIT
// The worked example of docs/overlay-format.md, read from the document
// itself: its catalogue line and its bytes, worked out by hand, must make a
// pair the library looks the example's callsign up in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/library_instance.h"
#include "format/index_entry.h"
#include "lookup/lookup_driver.h"
#include "tests/support/memory_platform.h"

namespace korva {
namespace {

// The lines of the fenced block that follows `label` in `document`.
std::vector<std::string> BlockAfter(const std::string& document, const std::string& label) {
  std::vector<std::string> lines;
  const std::size_t at = document.find(label);
  // A missing label gives no lines, which the test's size checks catch for the catalogue and the
  // index entry.
  if (at == std::string::npos) return lines;
  std::istringstream in(document.substr(at));
  std::string line;
  int fences = 0;
  while (std::getline(in, line) && fences < 2) {
    // Only the first three characters count, so an opening fence may carry a language tag; the
    // label's own line is passed over because fences is still 0.
    if (line.rfind("```", 0) == 0) {
      ++fences;
    } else if (fences == 1) {
      lines.push_back(line);
    }
  }
  return lines;
}

// Puts the bytes of hex-dump lines ("0010  64 00 ...", offsets relative to
// `base`) into `file`.
void PlaceDump(const std::vector<std::string>& lines, std::int64_t base, std::string& file) {
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    // The first word is the row's hex offset: "00f7" with base 0 gives 247, and each byte after it
    // moves the offset on by one.
    std::int64_t offset = std::stoll(word, nullptr, 16) - base;
    while (in >> word) {
      ASSERT_EQ(word.size(), 2u) << line;
      // A row that starts before base gives a negative offset, which the cast turns into a huge
      // value, so this one check covers both ends. A failure returns from PlaceDump only; the
      // calling test runs on.
      ASSERT_LT(static_cast<std::size_t>(offset), file.size()) << line;
      file[static_cast<std::size_t>(offset++)] =
          static_cast<char>(std::stoi(word, nullptr, 16));
    }
  }
}

TEST(FormatDocumentTest, WorkedExampleIsAPairTheLibraryReads) {
#ifndef KORVA_FORMAT_DOCUMENT
  GTEST_SKIP() << "the document is read in the native tree";
#else
  std::ifstream in(KORVA_FORMAT_DOCUMENT, std::ios::binary);
  ASSERT_TRUE(in) << KORVA_FORMAT_DOCUMENT;
  std::stringstream text;
  text << in.rdbuf();
  const std::string document = text.str();

  const std::vector<std::string> catalogue_lines =
      BlockAfter(document, "<!-- example catalogue -->");
  ASSERT_EQ(catalogue_lines.size(), 1u);
  // getline dropped the line end, so CR LF is put back; the 44 bytes include these two.
  const std::string catalogue = catalogue_lines[0] + "\r\n";
  EXPECT_EQ(catalogue.size(), 44u) << "the document gives its size";

  // Entry 19 fills bytes 247 to 259, so 260 bytes end exactly with it, and whatever the dumps
  // leave out stays zero.
  std::string overlay(260, '\0');
  PlaceDump(BlockAfter(document, "<!-- example header block -->"), 0, overlay);
  const std::vector<std::string> entry = BlockAfter(document, "<!-- example index entry -->");
  ASSERT_EQ(entry.size(), 1u);
  ASSERT_EQ(entry[0].rfind("00f7", 0), 0u) << "entry 19 lies at 13 * 19 = 0xf7";
  PlaceDump(entry, 0, overlay);

  std::uint8_t entry_bytes[13];
  std::memcpy(entry_bytes, overlay.data() + 247, 13);
  std::string key, full, marker;
  std::int32_t marker_pos = 0;
  DecodeIndexEntry(entry_bytes, 32, key, full, marker_pos, marker);
  EXPECT_EQ(full, "QA5HH=QA1AA BURO");
  EXPECT_EQ(key, "QA5HH");
  EXPECT_EQ(marker, "=");

  testing::MemoryFileSystem fs;
  testing::MemoryPlatform platform(fs);
  ResetLibraryState();
  fs.files["C:\\EXAMPLE\\KORMAN.REC"] = catalogue;
  fs.files["C:\\EXAMPLE\\KV7.OVL"] = overlay;
  Library.DatabaseDir = "C:\\EXAMPLE\\";
  std::vector<char> answer(4096, '\0');
  const std::int32_t result = LookUpCallsign(Library, "QA5HH", answer.data());
  const std::string shown = answer.data();
  // The answer is already copied, so the library-wide state is cleared before the checks, and a
  // failing one leaves nothing for later tests.
  ResetLibraryState();
  EXPECT_EQ(result, -1);
  const std::string route = "QA1AA BURO\r\n";
  // Guards the subtraction below, which would wrap around for an answer shorter than the route.
  ASSERT_GE(shown.size(), route.size()) << shown;
  EXPECT_EQ(shown.substr(shown.size() - route.size()), route) << shown;
  EXPECT_NE(shown.find("Issue 7, Worked example of the format"), std::string::npos) << shown;
#endif
}

}  // namespace
}  // namespace korva
