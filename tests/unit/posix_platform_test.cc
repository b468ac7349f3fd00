// The POSIX system-services backend on real files in a fresh directory:
// Windows-style names (either separator, any letter case), "no sharing"
// as exclusive flock, zero-filled positioned reads, protected deletes and
// pattern tests.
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

TEST_F(PosixPlatform, NoSharingIsAnExclusiveLock) {
  const std::string name = Windows("KORMAN.REC");
  Make("KORMAN.REC", std::string(40, 'x'));

  FileHandle held = Posix().OpenExistingExclusive(name);
  ASSERT_NE(held, kNoFile);
  EXPECT_EQ(Posix().OpenExistingExclusive(name), kNoFile);
  EXPECT_EQ(Posix().OpenOrCreate(name, true), kNoFile);
  EXPECT_EQ(Posix().OpenOrCreate(name, false), kNoFile);
  Posix().Close(held);

  // Shared opens may overlap each other, and keep an exclusive one out.
  FileHandle a = Posix().OpenOrCreate(name, true);
  FileHandle b = Posix().OpenOrCreate(name, true);
  EXPECT_NE(a, kNoFile);
  EXPECT_NE(b, kNoFile);
  EXPECT_EQ(Posix().OpenExistingExclusive(name), kNoFile);
  Posix().Close(a);
  Posix().Close(b);

  // Another program that takes flock is kept out the same way.
  int other = open((dir_ + "/KORMAN.REC").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_SH), 0);
  EXPECT_EQ(Posix().OpenExistingExclusive(name), kNoFile);
  close(other);
  FileHandle again = Posix().OpenExistingExclusive(name);
  EXPECT_NE(again, kNoFile);
  Posix().Close(again);
}

TEST_F(PosixPlatform, OpenOrCreateMakesAnEmptyFileOnlyWhereItCan) {
  FileHandle created = Posix().OpenOrCreate(Windows("KV1.OVL"), false);
  ASSERT_NE(created, kNoFile);
  EXPECT_EQ(Posix().FileSize(created), 0);
  Posix().Close(created);
  EXPECT_TRUE(Exists("KV1.OVL"));

  EXPECT_EQ(Posix().OpenOrCreate(Windows("NONE\\KV1.OVL"), false), kNoFile);
  EXPECT_EQ(Posix().OpenOrCreate(Windows("KV?.OVL"), true), kNoFile);
  EXPECT_FALSE(Exists("KV?.OVL"));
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

// The handle interface's open: never creates, takes no lock (so neither
// keeps out the exports' exclusive opens nor is kept out by them), and
// keeps the bytes it opened when the publisher renames a new file over the
// name or removes it.
TEST_F(PosixPlatform, OpenSharedTakesNoLockAndKeepsWhatItOpened) {
  EXPECT_EQ(Posix().OpenShared(Windows("KV1.OVL")), kNoFile);
  EXPECT_FALSE(Exists("KV1.OVL"));
  EXPECT_EQ(Posix().OpenShared(Windows("KV?.OVL")), kNoFile);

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

// A view shows the whole file and outlives the file's handle; an empty
// file or a FIFO maps nothing and still succeeds.
TEST_F(PosixPlatform, MapForReadingShowsTheWholeFileAfterItIsClosed) {
  Make("KV1.OVL", "abcdef");
  FileHandle file = Posix().OpenShared(Windows("KV1.OVL"));
  MappedView view;
  ASSERT_TRUE(Posix().MapForReading(file, view));
  Posix().Close(file);
  ASSERT_NE(view.bytes, nullptr);
  ASSERT_EQ(view.size, 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.bytes), 6), "abcdef");
  Posix().UnmapView(view);
  EXPECT_EQ(view.bytes, nullptr);
  EXPECT_EQ(view.size, 0);
  Posix().UnmapView(view);  // an empty view: nothing to do

  Make("EMPTY.OVL", "");
  ASSERT_EQ(mkfifo((dir_ + "/FIFO.OVL").c_str(), 0644), 0);
  for (const char* name : {"EMPTY.OVL", "FIFO.OVL"}) {
    SCOPED_TRACE(name);
    FileHandle f = Posix().OpenShared(Windows(name));
    ASSERT_NE(f, kNoFile);
    MappedView nothing;
    EXPECT_TRUE(Posix().MapForReading(f, nothing));
    EXPECT_EQ(nothing.bytes, nullptr);
    EXPECT_EQ(nothing.size, 0);
    Posix().Close(f);
  }
  MappedView none;
  EXPECT_FALSE(Posix().MapForReading(kNoFile, none));
}

TEST_F(PosixPlatform, ReadAtFillsPastTheEndAndKeepsTheBufferBelowOne) {
  Make("DATA.BIN", "abcdef");
  FileHandle file = Posix().OpenExistingExclusive(Windows("DATA.BIN"));
  ASSERT_NE(file, kNoFile);
  EXPECT_EQ(Posix().FileSize(file), 6);
  const struct {
    std::int64_t position;
    std::size_t count;
    std::string want;  // of an 8-byte buffer that starts as "########"
  } kCases[] = {
      {1, 3, "abc#####"},
      {4, 6, std::string("def\0\0\0##", 8)},
      {7, 4, std::string("\0\0\0\0####", 8)},
      {5000000000LL, 3, std::string("\0\0\0#####", 8)},
      {0, 4, "########"},
      {-3, 4, "########"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.position);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    Posix().ReadAt(file, c.position, buffer, c.count);
    EXPECT_EQ(std::string(buffer, 8), c.want);
  }
  EXPECT_EQ(Contents(file), "abcdef") << "ReadAt moved the sequential read";
  Posix().Close(file);

  char untouched[4] = {'#', '#', '#', '#'};
  Posix().ReadAt(kNoFile, 1, untouched, 4);
  EXPECT_EQ(std::string(untouched, 4), "####");
  EXPECT_EQ(Posix().FileSize(kNoFile), 0);
}

TEST_F(PosixPlatform, LongNamesAreCutTo255Bytes) {
  std::string leaf(255 - dir_.size() - 1, 'N');
  Make(leaf, "cut");
  FileHandle file = Posix().OpenExistingExclusive(Windows(leaf + "TAIL"));
  ASSERT_NE(file, kNoFile);
  EXPECT_EQ(Contents(file), "cut");
  Posix().Close(file);
}

TEST_F(PosixPlatform, DeleteUnprotectedKeepsReadOnlyFilesAndDirectories) {
  Make("PLAIN.REC", "");
  Make("RO.REC", "");
  ASSERT_EQ(chmod((dir_ + "/RO.REC").c_str(), 0444), 0);
  ASSERT_EQ(mkdir((dir_ + "/DIR.REC").c_str(), 0755), 0);
  Posix().DeleteUnprotected(Windows("plain.rec"));  // any case, as on Windows
  Posix().DeleteUnprotected(Windows("RO.REC"));
  Posix().DeleteUnprotected(Windows("DIR.REC"));
  Posix().DeleteUnprotected(Windows("NONE.REC"));
  EXPECT_FALSE(Exists("PLAIN.REC"));
  EXPECT_TRUE(Exists("RO.REC"));
  EXPECT_TRUE(Exists("DIR.REC"));
}

TEST_F(PosixPlatform, PatternHasFileCountsFilesButNotDirectories) {
  ASSERT_EQ(mkdir((dir_ + "/KORMAN.RED").c_str(), 0755), 0);
  EXPECT_FALSE(Posix().PatternHasFile(Windows("KORMAN.RE?")));
  Make("korman.rec", "");
  const struct {
    std::string pattern;
    bool want;
  } kCases[] = {
      {Windows("KORMAN.RE?"), true},
      {Windows("K*N.*"), true},
      {Windows("*"), true},
      {Windows("KORMAN.REC?"), false},
      {Windows("*.OVL"), false},
      {Windows("NONE\\*"), false},
      // Many stars against a long name end promptly.
      {Windows(std::string(60, '*') + "X"), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Posix().PatternHasFile(c.pattern), c.want);
  }
  Make(std::string(200, 'a'), "");
  EXPECT_FALSE(Posix().PatternHasFile(
      Windows("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b")));
}

TEST_F(PosixPlatform, SetCurrentDirStaysOnFailure) {
  // Start from a directory known to exist, whatever earlier tests left.
  char before[4096];
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  EXPECT_FALSE(Posix().SetCurrentDir(Windows("NONE\\")));
  EXPECT_FALSE(Posix().SetCurrentDir(""));
  char now[4096];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_STREQ(now, before);

  ASSERT_EQ(mkdir((dir_ + "/Sub").c_str(), 0755), 0);
  EXPECT_TRUE(Posix().SetCurrentDir(Windows("SUB\\")));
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

}  // namespace
}  // namespace korva
