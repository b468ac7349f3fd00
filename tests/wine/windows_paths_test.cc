// SPDX-License-Identifier: MIT
// KvSetPath of KORVA32.DLL with real Windows paths on Wine's drive C:.
// DatabaseDir is read back from the 301 message of a lookup, which names
// DatabaseDir + "KORMAN.REC" when the catalogue there is not usable.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/library_binding.h"

namespace {

using korva::testing::Korva;

void WriteFile(const std::string& path, std::size_t size) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  std::string bytes(size, 'x');
  DWORD written = 0;
  if (size) ::WriteFile(h, bytes.data(), static_cast<DWORD>(size), &written,
                        nullptr);
  CloseHandle(h);
}

void Remove(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

std::string DatabaseDirSeenByLookup() {
  std::vector<char> answer(4096, '\0');
  std::int32_t result = Korva().KvFindMgr("K1ABC", answer.data());
  const std::string text = answer.data();
  const std::string prefix = "KORVA DATABASE NOT FOUND: ";
  const std::string suffix = "KORMAN.REC";
  if (result != 301 || text.compare(0, prefix.size(), prefix) != 0 ||
      text.size() < prefix.size() + suffix.size() ||
      text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
    return "<result " + std::to_string(result) + ": " + text + ">";
  return text.substr(prefix.size(),
                     text.size() - prefix.size() - suffix.size());
}

class WindowsPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(sizeof cwd_, cwd_);
    CreateDirectoryA("C:\\HAM", nullptr);
    Remove("C:\\HAM\\KORMAN.REC");
    Remove("C:\\KORMAN.REC");
    // A current directory without a catalogue, so that "C:" must mean the
    // root and not the current directory of drive C:.
    CreateDirectoryA("C:\\HAM\\EMPTY", nullptr);
    SetCurrentDirectoryA("C:\\HAM\\EMPTY");
  }
  void TearDown() override {
    SetCurrentDirectoryA(cwd_);
    Remove("C:\\HAM\\KORMAN.REC");
    Remove("C:\\KORMAN.REC");
    RemoveDirectoryA("C:\\HAM\\EMPTY");
    RemoveDirectoryA("C:\\HAM");
  }
  char cwd_[MAX_PATH + 1] = {};
};

TEST_F(WindowsPaths, NormalFormIsWhatTheLookupUses) {
  // Without a usable catalogue: the result is 0 and the lookup shows the
  // directory that was kept.
  WriteFile("C:\\HAM\\KORMAN.REC", 39);
  const struct {
    const char* argument;
    const char* want_dir;
  } kCases[] = {
      {"C:\\HAM", "C:\\HAM\\"},
      {"  C:\\HAM\\  ", "C:\\HAM\\"},
      {"c:\\ham", "c:\\ham\\"},  // the case is kept
      {"C:", "C:\\"},
      {"C:/HAM", "C:/HAM\\"},
      {"C:/HAM/", "C:/HAM/\\"},
      // Relative texts: made absolute against the current directory.
      {"\t", "C:\\HAM\\EMPTY\\\t\\"},
      {"C:\\NO\\SUCH\\DIRECTORY", "C:\\NO\\SUCH\\DIRECTORY\\"},
      {"HAM", "C:\\HAM\\EMPTY\\HAM\\"},
      {"..\\HAM", "C:\\HAM\\HAM\\"},
      {"c:HAM", "c:HAM\\"},  // a drive path stays as it is
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument);
    // Each lookup may make another directory current; relative texts are
    // taken against the one current at the KvSetPath call.
    SetCurrentDirectoryA("C:\\HAM\\EMPTY");
    EXPECT_EQ(Korva().KvSetPath(c.argument), 0);
    EXPECT_EQ(DatabaseDirSeenByLookup(), c.want_dir);
  }
}

TEST_F(WindowsPaths, UsableCatalogue) {
  WriteFile("C:\\HAM\\KORMAN.REC", 40);
  // The current directory holds the catalogue; the root of C: does not.
  SetCurrentDirectoryA("C:\\HAM");
  const struct {
    const char* argument;
    std::int32_t want;
  } kCases[] = {
      {"C:\\HAM", 1},
      {"  C:\\HAM\\  ", 1},
      {"c:\\ham", 1},    // the file system ignores letter case
      {"C:/HAM", 1},     // and takes "/" as a separator
      {"C:", 0},         // the root of C:, not its current directory
      {"\t", 0},         // not a name the file system takes
      {"\t\t\t", 0},
      {"C:\\HAM\\EMPTY", 0},
      {"", 1},           // the bare name, in the current directory
      {nullptr, 1},
      {"   ", 1},
      {"\\\\?\\C:\\HAM", 0},  // "?" is refused by every open
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument ? c.argument : "(null)");
    EXPECT_EQ(Korva().KvSetPath(c.argument), c.want);
  }

  WriteFile("C:\\KORMAN.REC", 40);
  EXPECT_EQ(Korva().KvSetPath("C:"), 1);

  // A read-only catalogue is read like any other.
  SetFileAttributesA("C:\\HAM\\KORMAN.REC", FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Korva().KvSetPath("C:\\HAM"), 1);
}

// A relative directory holds its 1 for the lookups after it: the library
// keeps it absolute, so making it current does not move the catalogue.
TEST_F(WindowsPaths, RelativeDirectoryStaysTrueForLaterLookups) {
  WriteFile("C:\\HAM\\KORMAN.REC", 40);  // issue 0, no overlay KV0.OVL
  SetCurrentDirectoryA("C:\\");
  ASSERT_EQ(Korva().KvSetPath("HAM"), 1);
  for (int lookup = 1; lookup <= 2; ++lookup) {
    SCOPED_TRACE(lookup);
    std::vector<char> answer(4096, '\0');
    EXPECT_EQ(Korva().KvFindMgr("K1ABC", answer.data()), 302) << answer.data();
    EXPECT_EQ(std::string(answer.data()),
              "C:\\HAM\\KV0.OVL missing or corrupt.\r\n");
  }
  Remove("C:\\HAM\\KV0.OVL");
}

TEST_F(WindowsPaths, CatalogueSizeAndHolders) {
  const struct {
    std::size_t size;
    std::int32_t want;
  } kSizes[] = {{0, 0}, {1, 0}, {39, 0}, {40, 1}, {41, 1}, {70000, 1}};
  for (const auto& s : kSizes) {
    SCOPED_TRACE(s.size);
    WriteFile("C:\\HAM\\KORMAN.REC", s.size);
    EXPECT_EQ(Korva().KvSetPath("C:\\HAM"), s.want);
  }

  // Held by another handle, with no sharing and with full sharing: the
  // library's open shares nothing, so either holder makes it fail.
  WriteFile("C:\\HAM\\KORMAN.REC", 40);
  for (DWORD share : {0ul, static_cast<unsigned long>(FILE_SHARE_READ |
                                                      FILE_SHARE_WRITE |
                                                      FILE_SHARE_DELETE)}) {
    SCOPED_TRACE(share);
    HANDLE holder =
        CreateFileA("C:\\HAM\\KORMAN.REC", GENERIC_READ, share, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Korva().KvSetPath("C:\\HAM"), 0);
    CloseHandle(holder);
    EXPECT_EQ(Korva().KvSetPath("C:\\HAM"), 1);
  }

  // KvSetPath closed what it opened: we can hold the file exclusively.
  HANDLE after = CreateFileA("C:\\HAM\\KORMAN.REC", GENERIC_READ, 0, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(after, INVALID_HANDLE_VALUE);
  CloseHandle(after);

  // A directory where the catalogue should be is no catalogue.
  Remove("C:\\HAM\\KORMAN.REC");
  ASSERT_TRUE(CreateDirectoryA("C:\\HAM\\KORMAN.REC", nullptr));
  EXPECT_EQ(Korva().KvSetPath("C:\\HAM"), 0);
  RemoveDirectoryA("C:\\HAM\\KORMAN.REC");
}

TEST_F(WindowsPaths, ExportsRestoreTheHostsErrorMode) {
  const UINT host_mode = SEM_NOGPFAULTERRORBOX;
  const UINT before = SetErrorMode(host_mode);
  Korva().KvSetPath("A:\\NOT\\THERE");
  std::vector<char> answer(4096, '\0');
  Korva().KvFindMgr("K1ABC", answer.data());
  char directory[261];
  Korva().KvFindPath(directory);
  EXPECT_EQ(SetErrorMode(before), host_mode);
}

}  // namespace
