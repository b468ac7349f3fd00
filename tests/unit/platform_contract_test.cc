// SPDX-License-Identifier: MIT
// The contract of the system-services table, held against whichever backend
// this build has (POSIX natively, Win32 under Wine) on real files in a fresh
// directory: what the readers, the discovery and the path setting rely on
// from either. What only one backend does is tested beside it
// (posix_platform_test.cc, wine/win32_platform_test.cc).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/held_file_retry.h"
#include "platform/platform.h"
#include "tests/support/scratch_directory.h"

namespace korva {
namespace {

using ::korva::testing::ChangeDirectory;
using ::korva::testing::CurrentDirectory;
using ::korva::testing::EnvironmentVariable;
using ::korva::testing::ScratchDirectory;

const Platform& Backend() { return NativePlatform(); }

std::string Contents(FileHandle file) {
  char buffer[64];
  const std::size_t got = Backend().ReadNext(file, buffer, sizeof buffer);
  return std::string(buffer, got);
}

class PlatformContract : public ::testing::Test {
 protected:
  ScratchDirectory dir_;
};

TEST_F(PlatformContract, ReadAtFillsPastTheEndAndKeepsTheBufferBelowOne) {
  dir_.MakeFile("DATA.BIN", "abcdef");
  FileHandle file = Backend().OpenExistingExclusive(dir_.Name("DATA.BIN"));
  ASSERT_NE(file, kNoFile);
  EXPECT_EQ(Backend().FileSize(file), 6);
  const struct {
    std::int64_t position;
    std::size_t count;
    std::string want;  // of an 8-byte buffer that starts as "########"
  } kCases[] = {
      {1, 3, "abc#####"},
      {4, 6, std::string("def\0\0\0##", 8)},
      {6, 2, std::string("f\0######", 8)},
      {7, 4, std::string("\0\0\0\0####", 8)},
      {5000000000LL, 3, std::string("\0\0\0#####", 8)},  // past 4 GiB
      {0, 4, "########"},
      {-3, 4, "########"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.position);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    Backend().ReadAt(file, c.position, buffer, c.count);
    EXPECT_EQ(std::string(buffer, 8), c.want);
  }
  Backend().Close(file);

  char untouched[4] = {'#', '#', '#', '#'};
  Backend().ReadAt(kNoFile, 1, untouched, 4);
  EXPECT_EQ(std::string(untouched, 4), "####");
  EXPECT_EQ(Backend().FileSize(kNoFile), 0);
  EXPECT_EQ(Backend().ReadNext(kNoFile, untouched, 4), 0u);
  Backend().Close(kNoFile);  // does nothing
}

TEST_F(PlatformContract, OpenExistingExclusiveNeverCreatesAndKeepsOthersOut) {
  EXPECT_EQ(Backend().OpenExistingExclusive(dir_.Name("KORMAN.REC")), kNoFile);
  EXPECT_FALSE(dir_.Exists("KORMAN.REC")) << "an existing-only open created";

  dir_.MakeFile("KORMAN.REC", std::string(40, 'x'));
  const std::string name = dir_.Name("KORMAN.REC");
  FileHandle held = Backend().OpenExistingExclusive(name);
  ASSERT_NE(held, kNoFile);
  EXPECT_EQ(Backend().OpenExistingExclusive(name), kNoFile);
  EXPECT_EQ(Backend().OpenOrCreate(name, true), kNoFile);
  EXPECT_EQ(Backend().OpenOrCreate(name, false), kNoFile);
  Backend().Close(held);

  // Read-only files open (reading is all that is asked); patterns do not.
  dir_.MakeFile("RO.REC", "data", true);
  FileHandle read_only = Backend().OpenExistingExclusive(dir_.Name("RO.REC"));
  EXPECT_NE(read_only, kNoFile);
  EXPECT_EQ(Contents(read_only), "data");
  Backend().Close(read_only);
  EXPECT_EQ(Backend().OpenExistingExclusive(dir_.Name("KORMAN.RE?")), kNoFile);
  EXPECT_EQ(Backend().OpenExistingExclusive(dir_.Name("*")), kNoFile);
}

TEST_F(PlatformContract, OpenOrCreateCreatesSharesAndFallsBackToReading) {
  const std::string name = dir_.Name("KV1.OVL");
  FileHandle created = Backend().OpenOrCreate(name, false);
  ASSERT_NE(created, kNoFile);
  EXPECT_TRUE(dir_.Exists("KV1.OVL"));
  EXPECT_EQ(Backend().FileSize(created), 0);
  // Unshared: a second open of any kind is refused while it is held.
  EXPECT_EQ(Backend().OpenOrCreate(name, false), kNoFile);
  EXPECT_EQ(Backend().OpenOrCreate(name, true), kNoFile);
  EXPECT_EQ(Backend().OpenExistingExclusive(name), kNoFile);
  Backend().Close(created);

  // Shared opens may overlap each other, and keep an exclusive one out.
  FileHandle a = Backend().OpenOrCreate(name, true);
  FileHandle b = Backend().OpenOrCreate(name, true);
  EXPECT_NE(a, kNoFile);
  EXPECT_NE(b, kNoFile) << "shared opens may overlap";
  EXPECT_EQ(Backend().OpenExistingExclusive(name), kNoFile);
  Backend().Close(a);
  Backend().Close(b);
  FileHandle again = Backend().OpenExistingExclusive(name);
  EXPECT_NE(again, kNoFile);
  Backend().Close(again);

  // Writing refused: opened for reading instead.
  dir_.MakeFile("RO.OVL", "12345", true);
  FileHandle read_only = Backend().OpenOrCreate(dir_.Name("RO.OVL"), false);
  ASSERT_NE(read_only, kNoFile);
  EXPECT_EQ(Backend().FileSize(read_only), 5);
  Backend().Close(read_only);

  // A missing directory or a pattern: nothing opens, nothing is made.
  EXPECT_EQ(Backend().OpenOrCreate(dir_.Name("NONE\\KV1.OVL"), true), kNoFile);
  EXPECT_EQ(Backend().OpenOrCreate(dir_.Name("NONE\\KV1.OVL"), false), kNoFile);
  EXPECT_EQ(Backend().OpenOrCreate(dir_.Name("KV?.OVL"), true), kNoFile);
  EXPECT_FALSE(dir_.Exists("NONE"));
  EXPECT_FALSE(dir_.Exists("KV?.OVL"));
}

// The pauses a held open took, and the holder the pause lets go of once
// `g_release_at` pauses have passed (0: never).
FileHandle g_holder = kNoFile;
std::size_t g_release_at = 0;
std::size_t g_pauses = 0;
std::uint64_t g_paused_microseconds = 0;

void CountingPause(std::uint32_t microseconds) {
  ++g_pauses;
  g_paused_microseconds += microseconds;
  if (g_pauses == g_release_at) {
    Backend().Close(g_holder);
    g_holder = kNoFile;
  }
}

enum class OpenKind { kExclusive, kOrCreate, kOrCreateShared, kShared };

FileHandle OpenAs(OpenKind kind, const std::string& name) {
  switch (kind) {
    case OpenKind::kExclusive: return Backend().OpenExistingExclusive(name);
    case OpenKind::kOrCreate: return Backend().OpenOrCreate(name, false);
    case OpenKind::kOrCreateShared: return Backend().OpenOrCreate(name, true);
    case OpenKind::kShared: return Backend().OpenShared(name);
  }
  return kNoFile;
}

class HeldOpenRetry : public PlatformContract {
 protected:
  void SetUp() override {
    g_holder = kNoFile;
    g_release_at = 0;
    g_pauses = 0;
    g_paused_microseconds = 0;
    SetHolderPauseForTesting(CountingPause);
  }
  void TearDown() override {
    SetHolderPauseForTesting(nullptr);
    Backend().Close(g_holder);
    g_holder = kNoFile;
  }
};

// An open refused only because someone else holds the file is tried again
// after each pause of a short schedule (a few milliseconds in all), so a
// neighbour's lookup that lets go in time is waited for; a file held past
// the schedule is refused as before. Every other outcome takes no pause:
// an open that succeeds, and one that fails for another reason.
TEST_F(HeldOpenRetry, AnOpenRefusedByAHolderIsTriedAgainForAFewMilliseconds) {
  const std::size_t kAll = kHolderPauseCount;
  const struct {
    OpenKind kind;
    bool held;
    std::size_t release_at;  // 0: the holder keeps the file
    bool opens;
    std::size_t pauses;
  } kCases[] = {
      {OpenKind::kExclusive, false, 0, true, 0},
      {OpenKind::kExclusive, true, 1, true, 1},
      {OpenKind::kExclusive, true, 4, true, 4},
      {OpenKind::kExclusive, true, kAll, true, kAll},
      {OpenKind::kExclusive, true, 0, false, kAll},
      {OpenKind::kOrCreate, false, 0, true, 0},
      {OpenKind::kOrCreate, true, 2, true, 2},
      {OpenKind::kOrCreate, true, 0, false, kAll},
      {OpenKind::kOrCreateShared, true, 3, true, 3},
      {OpenKind::kOrCreateShared, true, 0, false, kAll},
  };
  const std::string name = dir_.Name("KORMAN.REC");
  dir_.MakeFile("KORMAN.REC", std::string(40, 'x'));
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << ", held "
                                      << c.held << ", released at pause " << c.release_at);
    g_pauses = 0;
    g_release_at = c.release_at;
    if (c.held) {
      SetHolderPauseForTesting(nullptr);
      g_holder = Backend().OpenExistingExclusive(name);
      SetHolderPauseForTesting(CountingPause);
      ASSERT_NE(g_holder, kNoFile);
    }
    FileHandle file = OpenAs(c.kind, name);
    EXPECT_EQ(file != kNoFile, c.opens);
    EXPECT_EQ(g_pauses, c.pauses);
    Backend().Close(file);
    Backend().Close(g_holder);
    g_holder = kNoFile;
  }
  // The whole schedule stays well below what a person notices.
  g_paused_microseconds = 0;
  for (std::size_t i = 0; i < kHolderPauseCount; ++i) CountingPause(HolderPause(i));
  EXPECT_GE(g_paused_microseconds, 2000u);
  EXPECT_LE(g_paused_microseconds, 30000u);
}

// Failures that no waiting mends are reported at once.
TEST_F(HeldOpenRetry, OtherRefusalsTakeNoPause) {
  dir_.MakeFile("RO.OVL", "12345", true);
  const struct {
    OpenKind kind;
    std::string name;
  } kCases[] = {
      {OpenKind::kExclusive, dir_.Name("KORMAN.REC")},
      {OpenKind::kShared, dir_.Name("KORMAN.REC")},
      {OpenKind::kOrCreate, dir_.Name("NONE\\KV1.OVL")},
      {OpenKind::kOrCreateShared, dir_.Name("NONE\\KV1.OVL")},
      {OpenKind::kExclusive, dir_.Name("KV?.OVL")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    g_pauses = 0;
    EXPECT_EQ(OpenAs(c.kind, c.name), kNoFile);
    EXPECT_EQ(g_pauses, 0u);
  }
  // A read-only file opens for reading on the first try.
  FileHandle read_only = Backend().OpenOrCreate(dir_.Name("RO.OVL"), false);
  EXPECT_NE(read_only, kNoFile);
  EXPECT_EQ(g_pauses, 0u);
  Backend().Close(read_only);
}

// The handle interface's open is kept out, if at all, only by an unshared
// holder (on Windows; natively it takes no lock), and then waits as the
// others do.
TEST_F(HeldOpenRetry, TheSharedOpenWaitsForAnUnsharedHolder) {
  const std::string name = dir_.Name("KV1.OVL");
  dir_.MakeFile("KV1.OVL", "pair");
  SetHolderPauseForTesting(nullptr);
  g_holder = Backend().OpenExistingExclusive(name);
  SetHolderPauseForTesting(CountingPause);
  ASSERT_NE(g_holder, kNoFile);
  g_release_at = 2;
  FileHandle shared = Backend().OpenShared(name);
  EXPECT_NE(shared, kNoFile);
  EXPECT_LE(g_pauses, 2u);
  Backend().Close(shared);
}

// The handle interface's open: never creates, and shared opens overlap.
TEST_F(PlatformContract, OpenSharedNeverCreatesAndOverlaps) {
  EXPECT_EQ(Backend().OpenShared(dir_.Name("KV1.OVL")), kNoFile);
  EXPECT_FALSE(dir_.Exists("KV1.OVL"));
  EXPECT_EQ(Backend().OpenShared(dir_.Name("KV?.OVL")), kNoFile);

  dir_.MakeFile("KV1.OVL", "old pair");
  FileHandle shared = Backend().OpenShared(dir_.Name("KV1.OVL"));
  ASSERT_NE(shared, kNoFile);
  FileHandle second = Backend().OpenShared(dir_.Name("KV1.OVL"));
  EXPECT_NE(second, kNoFile) << "shared opens may overlap";
  EXPECT_EQ(Contents(second), "old pair");
  Backend().Close(second);
  Backend().Close(shared);
}

// A view shows the whole file and outlives the file's handle: then an
// exclusive open (the exports') gets in, and the publisher may remove the
// file while the view still shows the bytes it showed. (On Windows a view
// keeps a rename over its file out; the publisher names every new overlay
// after its new issue, so it never needs one.) An empty file maps nothing
// and still succeeds.
TEST_F(PlatformContract, MapForReadingShowsTheWholeFileAfterItIsClosed) {
  dir_.MakeFile("KV1.OVL", "old pair");
  FileHandle file = Backend().OpenShared(dir_.Name("KV1.OVL"));
  ASSERT_NE(file, kNoFile);
  MappedView view;
  ASSERT_TRUE(Backend().MapForReading(file, view));
  Backend().Close(file);
  ASSERT_NE(view.bytes, nullptr);
  ASSERT_EQ(view.size, 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.bytes), 8), "old pair");
  FileHandle exclusive = Backend().OpenExistingExclusive(dir_.Name("KV1.OVL"));
  EXPECT_NE(exclusive, kNoFile) << "a view alone keeps an exclusive open out";
  Backend().Close(exclusive);
  dir_.RemoveFile("KV1.OVL");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.bytes), 8), "old pair");
  Backend().UnmapView(view);
  EXPECT_EQ(view.bytes, nullptr);
  EXPECT_EQ(view.size, 0);
  Backend().UnmapView(view);  // an empty view: nothing to do

  dir_.MakeFile("EMPTY.OVL", "");
  FileHandle empty = Backend().OpenShared(dir_.Name("EMPTY.OVL"));
  ASSERT_NE(empty, kNoFile);
  MappedView nothing;
  EXPECT_TRUE(Backend().MapForReading(empty, nothing));
  EXPECT_EQ(nothing.bytes, nullptr);
  EXPECT_EQ(nothing.size, 0);
  Backend().Close(empty);
  EXPECT_FALSE(Backend().MapForReading(kNoFile, nothing));
}

TEST_F(PlatformContract, LongNamesAreCutTo255Bytes) {
  // A file whose full name is exactly 255 bytes, reached by a longer name.
  const std::string leaf(kMaxFileNameBytes - dir_.path().size() - 1, 'N');
  dir_.MakeFile(leaf, "cut");
  ASSERT_EQ(dir_.Name(leaf).size(), kMaxFileNameBytes);
  FileHandle file = Backend().OpenExistingExclusive(dir_.Name(leaf + "TAIL.REC"));
  ASSERT_NE(file, kNoFile);
  EXPECT_EQ(Backend().FileSize(file), 3);
  EXPECT_EQ(Contents(file), "cut");
  Backend().Close(file);
}

TEST_F(PlatformContract, DeleteUnprotectedKeepsReadOnlyFilesAndDirectories) {
  dir_.MakeFile("PLAIN.REC", "");
  dir_.MakeFile("RO.REC", "", true);
  dir_.MakeDirectory("DIR.REC");
  Backend().DeleteUnprotected(dir_.Name("plain.rec"));  // any letter case
  Backend().DeleteUnprotected(dir_.Name("RO.REC"));
  Backend().DeleteUnprotected(dir_.Name("DIR.REC"));
  Backend().DeleteUnprotected(dir_.Name("NONE.REC"));  // quietly nothing
  EXPECT_FALSE(dir_.Exists("PLAIN.REC"));
  EXPECT_TRUE(dir_.Exists("RO.REC"));
  EXPECT_TRUE(dir_.Exists("DIR.REC"));
}

TEST_F(PlatformContract, PatternHasFileCountsFilesButNotDirectories) {
  dir_.MakeDirectory("KORMAN.RED");
  EXPECT_FALSE(Backend().PatternHasFile(dir_.Name("KORMAN.RE?")))
      << "a directory alone does not count";
  dir_.MakeFile("korman.rec", "");
  const struct {
    std::string pattern;
    bool want;
  } kCases[] = {
      {dir_.Name("KORMAN.RE?"), true},  // any letter case, an empty file too
      {dir_.Name("K*N.*"), true},
      {dir_.Name("*"), true},
      {dir_.Name("*.OVL"), false},
      {dir_.Name("NONE\\*"), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Backend().PatternHasFile(c.pattern), c.want);
  }
}

TEST_F(PlatformContract, SetCurrentDirStaysOnFailure) {
  // Start from a directory known to exist, whatever earlier tests left.
  ChangeDirectory(dir_.path());
  const std::string before = CurrentDirectory();
  EXPECT_FALSE(Backend().SetCurrentDir(dir_.Name("NONE\\")));
  EXPECT_FALSE(Backend().SetCurrentDir(""));
  EXPECT_EQ(CurrentDirectory(), before);

  dir_.MakeDirectory("Sub");
  EXPECT_TRUE(Backend().SetCurrentDir(dir_.Name("Sub\\")));
  EXPECT_EQ(CurrentDirectory(), dir_.SystemPath("Sub"));
}

// The data-directory search tells a variable set to nothing from one that
// is not set (an empty KORVA_DIR names no place; an empty XDG_DATA_DIRS
// means the default directories).
TEST(PlatformEnvironment, EnvironmentValueTellsEmptyFromUnset) {
  EnvironmentVariable variable("KORVA_CONTRACT_TEST");
  const struct {
    bool set;
    const char* value;
  } kCases[] = {{true, "C:\\Program Files\\korva"}, {true, ""}, {false, ""},
                {true, "/srv/list"}, {false, ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    if (c.set) variable.Set(c.value);
    else variable.Remove();
    std::string value = "left over";
    EXPECT_EQ(Backend().EnvironmentValue("KORVA_CONTRACT_TEST", value), c.set);
    EXPECT_EQ(value, c.value);
  }
  std::string long_value(5000, 'x');
  variable.Set(long_value);
  std::string value;
  EXPECT_TRUE(Backend().EnvironmentValue("KORVA_CONTRACT_TEST", value));
  EXPECT_EQ(value, long_value);
}

TEST(PlatformEnvironment, HomeDirectoryIsAbsoluteWithoutAFinalSeparator) {
  const std::string home = Backend().HomeDirectory();
  if (home.empty()) return;  // a system may know none
  const bool rooted = home[0] == '/' || home[0] == '\\' ||
                      (home.size() >= 3 && home[1] == ':' && home[2] == '\\');
  EXPECT_TRUE(rooted) << home;
  if (home.size() > 3) {
    EXPECT_NE(home.back(), '/') << home;
    EXPECT_NE(home.back(), '\\') << home;
  }
}

}  // namespace
}  // namespace korva
