// SPDX-License-Identifier: MIT
// KvFindPath and its probe over the in-memory backend: which names are
// probed in which order, what a hit writes, what a miss leaves alone, and
// which files a probe creates and removes. The protection of hidden, system
// and read-only files is the backend's and is tested on real drives under
// Wine (tests/wine/drives).
#include "location/database_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "api/library_instance.h"
#include "location/path_setting.h"
#include "platform/platform.h"
#include "tests/support/memory_platform.h"

namespace korva {
namespace {

using testing::MemoryFileSystem;
using testing::MemoryPlatform;

std::uint32_t Drives(const char* letters) {
  std::uint32_t mask = 0;
  for (const char* c = letters; *c; ++c) mask |= 1u << (*c - 'A');
  return mask;
}

// The memory backend with a recording layer on top: every open-or-create
// (with its share flag), every pattern search and every mask query.
struct Recorder {
  Platform base;
  std::vector<std::string> probes;  // names given to OpenOrCreate
  std::vector<bool> shared;
  std::vector<std::string> patterns;
  bool pattern_result = false;
  int mask_queries = 0;
};
Recorder* g_recorder = nullptr;

FileHandle RecordOpenOrCreate(const std::string& name, bool share) {
  g_recorder->probes.push_back(name);
  g_recorder->shared.push_back(share);
  return g_recorder->base.OpenOrCreate(name, share);
}

bool RecordPatternHasFile(const std::string& pattern) {
  g_recorder->patterns.push_back(pattern);
  return g_recorder->pattern_result;
}

std::uint32_t RecordLogicalDriveMask() {
  ++g_recorder->mask_queries;
  return g_recorder->base.LogicalDriveMask();
}

class DiscoveryTest : public ::testing::Test {
 protected:
  DiscoveryTest() : memory_(fs_) {
    ResetLibraryState();
    memory_table_ = Os();
    recorder_.base = memory_table_;
    recording_ = memory_table_;
    recording_.OpenOrCreate = RecordOpenOrCreate;
    recording_.PatternHasFile = RecordPatternHasFile;
    recording_.LogicalDriveMask = RecordLogicalDriveMask;
    g_recorder = &recorder_;
    SetPlatformForTesting(&recording_);
    std::memset(directory_, kFill, sizeof directory_);
  }
  ~DiscoveryTest() override {
    g_recorder = nullptr;
    ResetLibraryState();
  }

  // The text KvFindPath wrote (up to its NUL), after checking that every
  // byte past the NUL is as the host left it.
  std::string Written() const {
    const char* nul =
        static_cast<const char*>(std::memchr(directory_, 0, sizeof directory_));
    if (nul == nullptr) return "<no NUL>";
    for (const char* p = nul + 1; p < directory_ + sizeof directory_; ++p)
      if (*p != kFill) return "<bytes past the NUL changed>";
    return std::string(directory_, nul);
  }

  bool Untouched() const {
    for (char c : directory_)
      if (c != kFill) return false;
    return true;
  }

  // Starts the record afresh, keeping the backend.
  void ClearRecord() {
    recorder_ = Recorder();
    recorder_.base = memory_table_;
    std::memset(directory_, kFill, sizeof directory_);
  }

  static const char kFill = '\x5A';
  MemoryFileSystem fs_;
  MemoryPlatform memory_;
  Platform memory_table_;
  Recorder recorder_;
  Platform recording_;
  char directory_[300];
};

// Every candidate, in order, when nothing is found anywhere: the host's
// directory, then all four directories of each present drive before the
// next drive. A: and B: are present but never asked.
TEST_F(DiscoveryTest, MissProbesEveryCandidateInOrderAndLeavesNothing) {
  fs_.host_path = "C:\\HAM\\LOG\\LOGGER.EXE";
  fs_.drive_mask = Drives("ABCDZ");
  Library.DatabaseDir = "E:\\CHOSEN\\";

  EXPECT_EQ(FindDatabasePath(directory_), 0);

  std::vector<std::string> expected = {"C:\\HAM\\LOG\\KORMAN.REC"};
  for (char letter : std::string("CDZ")) {
    for (const char* dir : {":\\KORVA\\", ":\\Program Files\\KORVA\\",
                            ":\\KORMAN\\", ":\\Program Files\\KORMAN\\"})
      expected.push_back(letter + std::string(dir) + "KORMAN.REC");
  }
  EXPECT_EQ(recorder_.probes, expected);
  for (bool share : recorder_.shared) EXPECT_TRUE(share);
  EXPECT_TRUE(Untouched()) << "a miss wrote into Directory";
  EXPECT_EQ(Library.DatabaseDir, "E:\\CHOSEN\\");
  // Each probe created an empty file and removed it again.
  EXPECT_TRUE(fs_.files.empty());
  EXPECT_EQ(fs_.deleted, expected);
  EXPECT_EQ(fs_.open_files, 0);
  EXPECT_TRUE(recorder_.patterns.empty());
}

TEST_F(DiscoveryTest, FirstCandidateWithDataWins) {
  struct Case {
    const char* name;
    const char* drives;
    std::vector<std::pair<std::string, std::string>> files;
    std::int32_t result;
    const char* directory;  // when result is 1
    std::vector<std::string> left;  // catalogues still there afterwards
  };
  const std::string one(1, 'x'), short39(39, 'x'), full(40, 'x');
  const Case cases[] = {
      {"host directory before C:\\KORVA\\", "C",
       {{"C:\\HOST\\KORMAN.REC", full}, {"C:\\KORVA\\KORMAN.REC", full}},
       1, "C:\\HOST\\", {"C:\\HOST\\KORMAN.REC", "C:\\KORVA\\KORMAN.REC"}},
      {"all of C: before D:", "CD",
       {{"D:\\KORMAN\\KORMAN.REC", full},
        {"C:\\Program Files\\KORMAN\\KORMAN.REC", full}},
       1, "C:\\Program Files\\KORMAN\\",
       {"C:\\Program Files\\KORMAN\\KORMAN.REC", "D:\\KORMAN\\KORMAN.REC"}},
      {"Program Files\\KORVA before KORMAN", "C",
       {{"C:\\KORMAN\\KORMAN.REC", full},
        {"C:\\Program Files\\KORVA\\KORMAN.REC", full}},
       1, "C:\\Program Files\\KORVA\\",
       {"C:\\KORMAN\\KORMAN.REC", "C:\\Program Files\\KORVA\\KORMAN.REC"}},
      {"one byte is enough", "CD", {{"D:\\KORVA\\KORMAN.REC", one}},
       1, "D:\\KORVA\\", {"D:\\KORVA\\KORMAN.REC"}},
      {"39 bytes are enough", "CY",
       {{"Y:\\Program Files\\KORMAN\\KORMAN.REC", short39}},
       1, "Y:\\Program Files\\KORMAN\\",
       {"Y:\\Program Files\\KORMAN\\KORMAN.REC"}},
      {"A: and B: never searched", "ABC",
       {{"A:\\KORVA\\KORMAN.REC", full}, {"B:\\KORMAN\\KORMAN.REC", full}},
       0, nullptr, {"A:\\KORVA\\KORMAN.REC", "B:\\KORMAN\\KORMAN.REC"}},
      {"drive missing from the mask", "CE", {{"D:\\KORVA\\KORMAN.REC", full}},
       0, nullptr, {"D:\\KORVA\\KORMAN.REC"}},
      {"zero-length ones deleted, search goes on", "CD",
       {{"C:\\HOST\\KORMAN.REC", ""},
        {"C:\\KORVA\\KORMAN.REC", ""},
        {"D:\\KORVA\\KORMAN.REC", one}},
       1, "D:\\KORVA\\", {"D:\\KORVA\\KORMAN.REC"}},
      {"no drives: host directory only", "", {{"C:\\KORVA\\KORMAN.REC", full}},
       0, nullptr, {"C:\\KORVA\\KORMAN.REC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.drive_mask = Drives(c.drives);
    for (const auto& file : c.files) fs.files[file.first] = file.second;
    const std::map<std::string, std::string> before = fs.files;
    MemoryPlatform memory(fs);
    SetPlatformForTesting(&recording_);
    ClearRecord();
    Library.DatabaseDir = "";

    EXPECT_EQ(FindDatabasePath(directory_), c.result);
    if (c.result == 1) {
      EXPECT_EQ(Written(), c.directory);
      EXPECT_EQ(recorder_.probes.back(),
                std::string(c.directory) + "KORMAN.REC");
    } else {
      EXPECT_TRUE(Untouched());
    }
    EXPECT_EQ(Library.DatabaseDir, "");
    std::vector<std::string> left;
    for (const auto& file : fs.files) left.push_back(file.first);
    std::vector<std::string> want = c.left;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
    // What data there was is untouched.
    for (const auto& file : fs.files) EXPECT_EQ(file.second, before.at(file.first));
    EXPECT_EQ(fs.open_files, 0);
  }
}

// A host whose executable path the system does not report probes the bare
// name in the current directory; a hit there writes the empty text.
TEST_F(DiscoveryTest, EmptyHostPathProbesTheCurrentDirectory) {
  fs_.host_path = "";
  fs_.files["KORMAN.REC"] = "x";
  fs_.drive_mask = Drives("C");
  EXPECT_EQ(FindDatabasePath(directory_), 1);
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(recorder_.probes, std::vector<std::string>{"KORMAN.REC"});
}

// An extended-length host path ("\\?\C:\...") is a pattern: a matching file
// counts as a hit without any open, and the directory is written as the
// system reported it.
TEST_F(DiscoveryTest, ExtendedLengthHostPathTakesThePatternWay) {
  fs_.host_path = "\\\\?\\C:\\HAM\\LOGGER.EXE";
  fs_.drive_mask = Drives("C");
  recorder_.pattern_result = true;
  EXPECT_EQ(FindDatabasePath(directory_), 1);
  EXPECT_EQ(Written(), "\\\\?\\C:\\HAM\\");
  EXPECT_EQ(recorder_.patterns,
            std::vector<std::string>{"\\\\?\\C:\\HAM\\KORMAN.REC"});
  EXPECT_TRUE(recorder_.probes.empty());

  ClearRecord();
  EXPECT_EQ(FindDatabasePath(directory_), 0);
  EXPECT_TRUE(Untouched());
  EXPECT_EQ(recorder_.patterns.size(), 1u);
  EXPECT_EQ(recorder_.probes.size(), 4u);  // C:'s four, opened as usual
}

// The drive list is taken once per search, from one mask query per letter
// C to Z; a drive that appears during the search is not noticed.
TEST_F(DiscoveryTest, DriveListIsTakenOnceAtTheStart) {
  fs_.drive_mask = Drives("C");
  EXPECT_EQ(FindDatabasePath(directory_), 0);
  EXPECT_EQ(recorder_.mask_queries, 24);
  EXPECT_EQ(recorder_.probes.size(), 5u);
}

TEST_F(DiscoveryTest, DrivePresentReadsOneBitOfAFreshMask) {
  struct Case {
    const char* letter;
    const char* drives;
    std::int32_t present;
  };
  const Case cases[] = {
      {"C", "C", 1},   {"C", "D", 0},    {"Z", "Z", 1},  {"Z", "ABCDEFGHIJKLMNOPQRSTUVWXY", 0},
      {"A", "A", 1},   {"DX", "D", 1},   {"DX", "X", 0}, {"", "CDEFZ", 0},
      {"c", "C", 0},   {"@", "C", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.letter) + " in " + c.drives);
    fs_.drive_mask = Drives(c.drives);
    EXPECT_EQ(DrivePresent(c.letter), c.present);
  }
  // Bit 31 is the last one the mask has: a letter past it is never present,
  // whatever the mask says.
  fs_.drive_mask = 0xFFFFFFFFu;
  EXPECT_EQ(DrivePresent("`"), 1);  // "A" + 31
  EXPECT_EQ(DrivePresent("a"), 0);  // "A" + 32
  // Asked anew each time.
  fs_.drive_mask = Drives("E");
  EXPECT_EQ(DriveList(), "E");
  fs_.drive_mask = Drives("ABFGZ");
  EXPECT_EQ(DriveList(), "FGZ");
}

TEST_F(DiscoveryTest, FileHasDataProbesAndCleansUp) {
  struct Case {
    const char* name;
    std::string file;            // probed name
    const char* content;         // nullptr: absent
    bool locked;
    bool pattern_matches;
    std::int32_t result;
    bool opened;
    bool left;                   // the file is there afterwards
  };
  const std::string longest = "C:\\" + std::string(241, 'd') + "\\KORMAN.REC";
  const std::string too_long = "C:\\" + std::string(242, 'd') + "\\KORMAN.REC";
  const Case cases[] = {
      {"data", "C:\\KORVA\\KORMAN.REC", "1", false, false, 1, true, true},
      {"absent: created and removed", "C:\\KORVA\\KORMAN.REC", nullptr, false,
       false, 0, true, false},
      {"zero-length: deleted", "C:\\KORVA\\KORMAN.REC", "", false, false, 0,
       true, false},
      {"open refused: nothing deleted", "C:\\KORVA\\KORMAN.REC", "", true,
       false, 0, false, true},
      {"pattern that matches", "\\\\?\\C:\\X\\KORMAN.REC", nullptr, false,
       true, -1, false, false},
      {"pattern that does not", "C:\\X\\KORMAN.RE?", nullptr, false, false, 0,
       false, false},
      {"star pattern", "C:\\X\\*.REC", nullptr, false, true, -1, false, false},
      {"255 bytes: probed", longest, "1", false, false, 1, true, true},
      {"256 bytes: never touched", too_long, "", false, false, 0, false, true},
      {"256-byte pattern: no search", too_long + "?", nullptr, false, true, 0,
       false, false},
  };
  ASSERT_EQ(longest.size(), 255u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs_ = MemoryFileSystem();
    ClearRecord();
    recorder_.pattern_result = c.pattern_matches;
    if (c.content) fs_.files[c.file] = c.content;
    if (c.locked) fs_.locked.push_back(c.file);

    EXPECT_EQ(FileHasData(c.file), c.result);
    EXPECT_EQ(!fs_.opened.empty(), c.opened);
    EXPECT_EQ(fs_.files.count(c.file) == 1, c.left);
    if (c.left && c.content) {
      EXPECT_EQ(fs_.files[c.file], c.content);
    }
    if (IsPattern(c.file) && c.file.size() <= 255) {
      EXPECT_EQ(recorder_.patterns, std::vector<std::string>{c.file});
    } else {
      EXPECT_TRUE(recorder_.patterns.empty());
    }
    if (!IsPattern(c.file) && c.file.size() <= 255) {
      ASSERT_EQ(recorder_.shared.size(), 1u);
      EXPECT_TRUE(recorder_.shared[0]) << "the probe must share the file";
    } else {
      EXPECT_TRUE(recorder_.probes.empty());
    }
    EXPECT_EQ(fs_.open_files, 0);
  }
}

// With the native backend there are no drive letters: the search looks in
// the host program's directory and nowhere else. The test program is the
// host here, so a catalogue placed beside it is found.
// The host program's path, for the native test: a program in a folder of
// the test's own, so that the real backend probes a directory the test
// controls (the build puts the sample list beside the real test program).
std::string g_host_path;
std::string TestHostPath() { return g_host_path; }

class NativeDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (NativePlatform().LogicalDriveMask() != 0)
      GTEST_SKIP() << "this build's system has drive letters";
    ResetLibraryState();
    folder_ = std::filesystem::temp_directory_path() /
              ("korva-discovery-" + std::to_string(std::random_device{}()) +
               "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(folder_);
    ASSERT_TRUE(std::filesystem::create_directory(folder_));
    // As the backend reports a program's path: its last separator a backslash.
    g_host_path = folder_.string() + "\\host";
    recorder_.base = NativePlatform();
    recording_ = recorder_.base;
    recording_.OpenOrCreate = RecordOpenOrCreate;
    recording_.PatternHasFile = RecordPatternHasFile;
    recording_.HostExecutablePath = TestHostPath;
    g_recorder = &recorder_;
    SetPlatformForTesting(&recording_);
    host_directory_ = DirectoryPart(HostProgramPath());
    catalogue_ = (folder_ / "KORMAN.REC").string();
    std::memset(directory_, '\x5A', sizeof directory_);
  }
  void TearDown() override {
    SetPlatformForTesting(nullptr);
    g_recorder = nullptr;
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    ResetLibraryState();
  }
  bool CatalogueExists() const {
    std::FILE* f = std::fopen(catalogue_.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
  }

  std::filesystem::path folder_;
  Recorder recorder_;
  Platform recording_;
  std::string host_directory_;
  std::string catalogue_;
  char directory_[300];
};

TEST_F(NativeDiscoveryTest, LooksOnlyBesideTheHostProgram) {
  ASSERT_FALSE(host_directory_.empty());
  ASSERT_EQ(host_directory_.back(), '\\');
  EXPECT_EQ(DriveList(), "");

  // Miss: one probe, no file left behind, Directory untouched.
  EXPECT_EQ(FindDatabasePath(directory_), 0);
  EXPECT_EQ(recorder_.probes,
            std::vector<std::string>{host_directory_ + "KORMAN.REC"});
  EXPECT_FALSE(CatalogueExists());
  for (char c : directory_) ASSERT_EQ(c, '\x5A');

  // Hit: the host's directory, as the backend reports it, and its NUL.
  std::FILE* f = std::fopen(catalogue_.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("K", f);
  std::fclose(f);
  EXPECT_EQ(FindDatabasePath(directory_), 1);
  EXPECT_EQ(std::string(directory_), host_directory_);
  EXPECT_TRUE(CatalogueExists());

  // A zero-length one is removed and not reported.
  f = std::fopen(catalogue_.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(FindDatabasePath(directory_), 0);
  EXPECT_FALSE(CatalogueExists());
}

}  // namespace
}  // namespace korva
