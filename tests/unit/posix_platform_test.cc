// SPDX-License-Identifier: MIT
// What only the POSIX system-services backend does, on real files in a
// fresh directory: Windows-style names (either separator, any letter case),
// "no sharing" as an exclusive flock, special files, the shared open and
// the mapping, pread and its own pattern matching. The contract both
// backends keep is platform_contract_test.cc.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "data/catalogue.h"
#include "platform/platform.h"

namespace korva {
namespace {

const Platform& Posix() { return NativePlatform(); }

class PosixPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[] = "/tmp/korva-posix-XXXXXX";
    ASSERT_NE(mkdtemp(temp), nullptr);
    dir_ = temp;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string Make(const std::string& relative, const std::string& bytes) {
    std::string path = dir_ + "/" + relative;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  bool Exists(const std::string& relative) {
    struct stat st;
    return lstat((dir_ + "/" + relative).c_str(), &st) == 0;
  }
  // The name as the library builds it: the directory, a backslash, a name.
  std::string Windows(const std::string& name) { return dir_ + "\\" + name; }

  std::string Contents(FileHandle file) {
    char buffer[64];
    std::size_t got = Posix().ReadNext(file, buffer, sizeof buffer);
    return std::string(buffer, got);
  }

  std::string dir_;
};

TEST_F(PosixPlatform, WindowsNamesResolveWithEitherSeparatorAndAnyCase) {
  ASSERT_EQ(mkdir((dir_ + "/Data").c_str(), 0755), 0);
  Make("Data/Korman.rec", "mixed");
  Make("Data/exact.txt", "lower");
  Make("Data/EXACT.TXT", "upper");
  const struct {
    std::string name;
    std::string want;  // "" when the open must fail
  } kCases[] = {
      {Windows("Data\\Korman.rec"), "mixed"},
      {Windows("DATA\\KORMAN.REC"), "mixed"},
      {dir_ + "/data/korman.REC", "mixed"},
      {dir_ + "\\\\data\\\\korman.rec", "mixed"},  // doubled separators
      {Windows("Data\\exact.txt"), "lower"},  // an exact match wins
      {Windows("Data\\EXACT.TXT"), "upper"},
      {Windows("Data\\MISSING.REC"), ""},
      {Windows("NoDir\\KORMAN.REC"), ""},
      {Windows("Data\\KORMAN.RE?"), ""},  // patterns are refused
      {Windows("Data\\*"), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FileHandle file = Posix().OpenExistingExclusive(c.name);
    if (c.want.empty()) {
      EXPECT_EQ(file, kNoFile);
    } else {
      ASSERT_NE(file, kNoFile);
      EXPECT_EQ(Contents(file), c.want);
    }
    Posix().Close(file);
  }
  EXPECT_FALSE(Exists("Data/MISSING.REC")) << "an existing-only open created";

  // Two entries differ from the name only in case: one of them opens.
  FileHandle either = Posix().OpenExistingExclusive(Windows("Data\\Exact.Txt"));
  ASSERT_NE(either, kNoFile);
  const std::string got = Contents(either);
  EXPECT_TRUE(got == "lower" || got == "upper") << got;
  Posix().Close(either);
}

// The exclusive open is an exclusive flock: another program that takes a
// lock of its own is kept out, and let in again once it lets go.
TEST_F(PosixPlatform, NoSharingIsAnExclusiveLock) {
  const std::string name = Windows("KORMAN.REC");
  Make("KORMAN.REC", std::string(40, 'x'));
  int other = open((dir_ + "/KORMAN.REC").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_SH), 0);
  EXPECT_EQ(Posix().OpenExistingExclusive(name), kNoFile);
  close(other);
  FileHandle again = Posix().OpenExistingExclusive(name);
  EXPECT_NE(again, kNoFile);
  Posix().Close(again);
}

TEST_F(PosixPlatform, OpenOrCreateTakesWhatIsThereUnderTheName) {
  ASSERT_EQ(mkdir((dir_ + "/KV2.OVL").c_str(), 0755), 0);
  FileHandle directory = Posix().OpenOrCreate(Windows("KV2.OVL"), false);
  EXPECT_EQ(Posix().FileSize(directory), 0) << "a directory is no overlay";
  Posix().Close(directory);

  // A file whose name differs only in letter case is opened, not shadowed
  // by a new empty one in the asked-for case.
  Make("kv3.ovl", "packed");
  FileHandle other_case = Posix().OpenOrCreate(Windows("KV3.OVL"), false);
  ASSERT_NE(other_case, kNoFile);
  EXPECT_EQ(Contents(other_case), "packed");
  Posix().Close(other_case);
  EXPECT_FALSE(Exists("KV3.OVL"));
}

// A FIFO, a directory or the like under a data file's name is never data:
// whether or not it opens, it has no size and reads as zero bytes, so every
// caller ends as for an absent file; and nothing waits for a FIFO's writer.
TEST_F(PosixPlatform, SpecialFilesReadAsEmptyAndDoNotHang) {
  ASSERT_EQ(mkfifo((dir_ + "/KORMAN.REC").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir_ + "/KV2.OVL").c_str(), 0755), 0);
  for (const std::string& name :
       {Windows("KORMAN.REC"), Windows("KV2.OVL"), dir_}) {
    const FileHandle opened[] = {Posix().OpenExistingExclusive(name),
                                 Posix().OpenOrCreate(name, true)};
    for (FileHandle file : opened) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Posix().FileSize(file), 0);
      char bytes[4] = {'x', 'x', 'x', 'x'};
      EXPECT_EQ(Posix().ReadNext(file, bytes, sizeof bytes), 0u);
      if (file != kNoFile) {
        Posix().ReadAt(file, 1, bytes, sizeof bytes);
        EXPECT_EQ(std::string(bytes, 4), std::string(4, '\0'));
      }
      Posix().Close(file);
    }
  }
  EXPECT_FALSE(CatalogueIsUsable(Windows("KORMAN.REC")));
  struct stat st;
  ASSERT_EQ(lstat((dir_ + "/KV2.OVL").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the directory was replaced";
}

// The handle interface's open takes no lock, so neither keeps out the
// exports' exclusive opens nor is kept out by them, and keeps the bytes it
// opened when the publisher renames a new file over the name or removes
// it.
TEST_F(PosixPlatform, OpenSharedTakesNoLockAndKeepsWhatItOpened) {
  Make("KV1.OVL", "old pair");
  FileHandle exclusive = Posix().OpenExistingExclusive(Windows("KV1.OVL"));
  ASSERT_NE(exclusive, kNoFile);
  FileHandle shared = Posix().OpenShared(Windows("kv1.ovl"));
  ASSERT_NE(shared, kNoFile) << "an exclusive open keeps a shared one out";
  Posix().Close(exclusive);
  exclusive = Posix().OpenExistingExclusive(Windows("KV1.OVL"));
  EXPECT_NE(exclusive, kNoFile) << "a shared open keeps an exclusive one out";
  Posix().Close(exclusive);

  Make("NEW.OVL", "new pair, longer");
  ASSERT_EQ(rename((dir_ + "/NEW.OVL").c_str(), (dir_ + "/KV1.OVL").c_str()), 0);
  char bytes[8];
  Posix().ReadAt(shared, 1, bytes, sizeof bytes);
  EXPECT_EQ(std::string(bytes, 8), "old pair");
  ASSERT_EQ(unlink((dir_ + "/KV1.OVL").c_str()), 0);
  Posix().ReadAt(shared, 5, bytes, 4);
  EXPECT_EQ(std::string(bytes, 4), "pair");
  Posix().Close(shared);
}

// A FIFO under an overlay's name opens and maps nothing, and the mapping
// still succeeds.
TEST_F(PosixPlatform, MapForReadingOfAFifoMapsNothing) {
  ASSERT_EQ(mkfifo((dir_ + "/FIFO.OVL").c_str(), 0644), 0);
  FileHandle f = Posix().OpenShared(Windows("FIFO.OVL"));
  ASSERT_NE(f, kNoFile);
  MappedView nothing;
  EXPECT_TRUE(Posix().MapForReading(f, nothing));
  EXPECT_EQ(nothing.bytes, nullptr);
  EXPECT_EQ(nothing.size, 0);
  Posix().Close(f);
}

// pread: a positioned read leaves the sequential read where it was.
TEST_F(PosixPlatform, ReadAtLeavesTheSequentialReadAlone) {
  Make("DATA.BIN", "abcdef");
  FileHandle file = Posix().OpenExistingExclusive(Windows("DATA.BIN"));
  ASSERT_NE(file, kNoFile);
  char buffer[8];
  Posix().ReadAt(file, 4, buffer, 6);
  EXPECT_EQ(Contents(file), "abcdef") << "ReadAt moved the sequential read";
  Posix().Close(file);
}

// Patterns are matched by the backend itself: the letters must all be
// matched, and many stars against a long name end promptly.
TEST_F(PosixPlatform, PatternMatchingIsExactAndPrompt) {
  Make("korman.rec", "");
  EXPECT_FALSE(Posix().PatternHasFile(Windows("KORMAN.REC?")));
  EXPECT_FALSE(Posix().PatternHasFile(Windows(std::string(60, '*') + "X")));
  Make(std::string(200, 'a'), "");
  EXPECT_FALSE(Posix().PatternHasFile(
      Windows("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b")));
}

TEST_F(PosixPlatform, SetCurrentDirMatchesAnyLetterCase) {
  ASSERT_EQ(mkdir((dir_ + "/Sub").c_str(), 0755), 0);
  EXPECT_TRUE(Posix().SetCurrentDir(Windows("SUB\\")));
  char now[4096];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(std::string(now), dir_ + "/Sub");
  ASSERT_EQ(chdir("/tmp"), 0);  // out of the directory TearDown removes
}

TEST(PosixSystem, HostPathEndsInABackslashBeforeTheProgramName) {
  const std::string path = Posix().HostExecutablePath();
  const std::size_t cut = path.rfind('\\');
  ASSERT_NE(cut, std::string::npos) << path;
  EXPECT_EQ(path.substr(cut + 1), "korva_unit_tests");
  struct stat st;
  EXPECT_EQ(stat(path.substr(0, cut).c_str(), &st), 0) << path;
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(Posix().LogicalDriveMask(), 0u) << "no drive letters";
}

// $HOME as it is when absolute (a final slash dropped), else the user
// database's entry; the shared data directories are there natively.
TEST(PosixSystem, HomeDirectoryComesFromHomeOrTheUserDatabase) {
  const char* old = getenv("HOME");
  const std::string saved = old ? old : "";
  const bool had = old != nullptr;
  const struct {
    const char* home;  // nullptr: unset
    const char* want;  // nullptr: the user database's entry
  } kCases[] = {{"/home/op", "/home/op"}, {"/home/op/", "/home/op"}, {"/", "/"},
                {"", nullptr},            {"relative/home", nullptr}, {nullptr, nullptr}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.home ? c.home : "(unset)");
    if (c.home) setenv("HOME", c.home, 1);
    else unsetenv("HOME");
    const std::string home = Posix().HomeDirectory();
    if (c.want) {
      EXPECT_EQ(home, c.want);
    } else {
      EXPECT_TRUE(home.empty() || home[0] == '/') << home;
      EXPECT_NE(home, "relative/home");
    }
  }
  if (had) setenv("HOME", saved.c_str(), 1);
  else unsetenv("HOME");
  EXPECT_TRUE(Posix().HasSharedDataDirectories());
}

}  // namespace
}  // namespace korva
