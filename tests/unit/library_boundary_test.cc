// SPDX-License-Identifier: MIT
// The boundary as a host reaches it (the shared library natively,
// KORVA32.DLL through GetProcAddress under Wine): LIBMAIN's answers, and
// the library-wide state a freshly loaded library starts from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/library_instance.h"
#include "tests/support/library_binding.h"

namespace korva {
namespace {

using testing::Korva;

// DatabaseDir as the library holds it, from the 301 message of a lookup in
// a directory without a catalogue.
std::string DatabaseDirSeenByLookup() {
  std::vector<char> answer(4096, '\0');
  std::int32_t result = Korva().KvFindMgr("K1ABC", answer.data());
  const std::string text = answer.data();
  const std::string prefix = "KORVA DATABASE NOT FOUND: ";
  if (result != 301 || text.compare(0, prefix.size(), prefix) != 0)
    return "<result " + std::to_string(result) + ": " + text + ">";
  return text.substr(prefix.size());
}

TEST(LibMain, AcceptsProcessAttachOnlyAndChangesNothing) {
  // Rooted, so that the library keeps it exactly as given.
  const char* kDir = "\\korva-no-such-directory";
  Korva().KvSetPath(kDir);
  const std::string before = DatabaseDirSeenByLookup();
  ASSERT_EQ(before, std::string(kDir) + "\\KORMAN.REC");

  const struct {
    std::int32_t reason, result;
  } kCases[] = {{1, 1}, {0, 0}, {2, 0}, {3, 0}, {7, 0}, {-1, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reason);
    int instance = 0;
    EXPECT_EQ(Korva().LIBMAIN(&instance, c.reason, nullptr), c.result);
    // A host calling LIBMAIN itself, even with Reason 1, resets nothing.
    EXPECT_EQ(DatabaseDirSeenByLookup(), before);
  }
}

TEST(LibraryState, ResetGivesAFreshStart) {
  Library.DatabaseDir = "C:\\HAM\\";
  Library.Overlay.CharBase = 7;
  Library.Buffers.EntryBuf[3] = 9;
  ResetLibraryState();
  EXPECT_EQ(Library.DatabaseDir, "");
  EXPECT_EQ(Library.Overlay.CharBase, 0);
  EXPECT_EQ(Library.Buffers.EntryBuf[3], 0);
}

}  // namespace
}  // namespace korva
