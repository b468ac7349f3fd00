// SPDX-License-Identifier: MIT
// The contract of the file-system table, held against whichever backend
// this build has (POSIX natively, Win32 under Wine) on real files in a
// fresh directory: what the publisher and the tool rely on from either.
// What only one backend does is tested beside it
// (posix_file_system_test.cc).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/scratch_directory.h"

namespace korva {
namespace {

using ::korva::testing::ScratchDirectory;

const FileSystem& Backend() { return kNativeFileSystem; }

// A process id no process has: above every system's range in use, below
// the largest a temporary's name carries.
const unsigned long kGoneProcess = 2147483632UL;

class FileSystemContract : public ::testing::Test {
 protected:
  // `leaf` as the publisher and the tool join names.
  std::string Path(const std::string& leaf) const { return dir_.path() + "/" + leaf; }
  ScratchDirectory dir_;
};

FileWriter Writing(const std::string& bytes, bool fail_after = false) {
  return [bytes, fail_after](const ByteSink& sink) {
    return sink(bytes.data(), bytes.size()) && !fail_after;
  };
}

// Only names made as the tool makes them, for this file and this host,
// give a process id; a user's file that merely looks alike gives none.
TEST(FileSystemNames, TellTheProcessOfATemporaryName) {
  const std::string prefix = TemporaryPrefix(".log.adi", "my-host.example");
  EXPECT_EQ(prefix, ".log.adi.korva-myhostexample-");
  EXPECT_EQ(TemporaryPrefix("log.adi", ""), "log.adi.korva-host-");
  struct Case {
    const char* name;
    bool ours;
    unsigned long process;
  } cases[] = {
      {".log.adi.korva-myhostexample-4242-aB3xYz", true, 4242},
      {".log.adi.korva-myhostexample-7-0123456789abcdef.tmp", true, 7},
      {".log.adi.korva-myhostexample-4242-aB3xY", false, 0},       // too few letters
      {".log.adi.korva-myhostexample-4242-aB3xYz.bak", false, 0},  // another suffix
      {".log.adi.korva-myhostexample--aB3xYz", false, 0},          // no process id
      {".log.adi.korva-myhostexample-42x-aB3xYz", false, 0},
      {".log.adi.korva-otherhost-4242-aB3xYz", false, 0},          // another host
      {".log.adi.korva-myhostexample-4242-aB3-Yz", false, 0},
      {".log.adi2.korva-myhostexample-4242-aB3xYz", false, 0},     // another file
      {".log.adi.korva-myhostexample-", false, 0},
  };
  for (const Case& c : cases) {
    unsigned long process = 0;
    EXPECT_EQ(ProcessOfTemporary(c.name, prefix, process), c.ours) << c.name;
    if (c.ours) {
      EXPECT_EQ(process, c.process) << c.name;
    }
  }
}


TEST_F(FileSystemContract, BoundedReadsRefuseOverLongFilesAndTellAbsentOnes) {
  dir_.MakeFile("TEN", "0123456789");
  dir_.MakeFile("EMPTY", "");
  dir_.MakeDirectory("DIR");
  const struct {
    const char* leaf;
    std::int64_t most;
    FileResult want;
    const char* bytes;
  } kCases[] = {
      {"TEN", 10, FileResult::kDone, "0123456789"},
      {"TEN", 1 << 20, FileResult::kDone, "0123456789"},
      {"TEN", 9, FileResult::kFailed, ""},
      {"EMPTY", 0, FileResult::kDone, ""},
      {"MISSING", 10, FileResult::kAbsent, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.leaf) + " " + std::to_string(c.most));
    std::string bytes = "stale", reason;
    EXPECT_EQ(Backend().ReadWholeFile(Path(c.leaf), c.most, bytes, reason), c.want) << reason;
    EXPECT_EQ(bytes, c.bytes);
    if (c.want == FileResult::kFailed) {
      EXPECT_NE(reason.find("10 bytes"), std::string::npos) << reason;
    }
  }
  std::string bytes, reason;
  EXPECT_NE(Backend().ReadWholeFile(Path("DIR"), 100, bytes, reason), FileResult::kDone);
}

TEST_F(FileSystemContract, StartsAndComparisonsReadOnlyWhatTheyNeed) {
  dir_.MakeFile("DATA", "abcdef");
  const struct {
    std::size_t count;
    const char* want;
  } kStarts[] = {{0, ""}, {3, "abc"}, {6, "abcdef"}, {100, "abcdef"}};
  for (const auto& c : kStarts) {
    std::string bytes, reason;
    ASSERT_EQ(Backend().ReadFileStart(Path("DATA"), c.count, bytes, reason), FileResult::kDone);
    EXPECT_EQ(bytes, c.want) << c.count;
  }
  const struct {
    const char* bytes;
    bool same;
  } kHolds[] = {{"abcdef", true}, {"abcdeg", false}, {"abcde", false}, {"abcdefg", false}};
  for (const auto& c : kHolds) {
    bool same = !c.same;
    std::string reason;
    ASSERT_EQ(Backend().FileHolds(Path("DATA"), c.bytes, same, reason), FileResult::kDone);
    EXPECT_EQ(same, c.same) << c.bytes;
  }
  std::string bytes, reason;
  bool same = true;
  EXPECT_EQ(Backend().ReadFileStart(Path("MISSING"), 3, bytes, reason), FileResult::kAbsent);
  EXPECT_EQ(Backend().FileHolds(Path("MISSING"), "x", same, reason), FileResult::kAbsent);
  EXPECT_FALSE(same);
}

TEST_F(FileSystemContract, UserInputIsReadWholeWithReasonsThatFollowTheName) {
  const std::string big(200000, 'q');  // several pieces
  dir_.MakeFile("LOG", big);
  dir_.MakeDirectory("DIR");
  std::string bytes, reason;
  ASSERT_EQ(Backend().ReadInput(Path("LOG"), bytes, reason), FileResult::kDone);
  EXPECT_EQ(bytes, big);
  EXPECT_EQ(Backend().ReadInput(Path("DIR"), bytes, reason), FileResult::kFailed);
  EXPECT_EQ(reason, "is a directory");
  EXPECT_EQ(Backend().ReadInput(Path("MISSING"), bytes, reason), FileResult::kAbsent);
  EXPECT_EQ(reason.rfind("cannot be opened (", 0), 0u) << reason;
}

TEST_F(FileSystemContract, NewFilesNeverOverwriteAndRenamesReplace) {
  std::string reason;
  ASSERT_EQ(Backend().WriteNewFile(Path("NEW"), "fresh", reason), FileResult::kDone) << reason;
  EXPECT_EQ(dir_.Contents("NEW"), "fresh");
  EXPECT_NE(Backend().WriteNewFile(Path("NEW"), "other", reason), FileResult::kDone);
  EXPECT_EQ(dir_.Contents("NEW"), "fresh");

  ASSERT_EQ(Backend().CopyToNewFile(Path("NEW"), Path("COPY"), reason), FileResult::kDone);
  EXPECT_EQ(dir_.Contents("COPY"), "fresh");
  EXPECT_NE(Backend().CopyToNewFile(Path("NEW"), Path("COPY"), reason), FileResult::kDone);
  EXPECT_EQ(Backend().CopyToNewFile(Path("MISSING"), Path("C2"), reason), FileResult::kAbsent);
  EXPECT_FALSE(dir_.Exists("C2"));

  FileIdentity before, after;
  FileStamp stamp;
  ASSERT_TRUE(Backend().IdentityOfFile(Path("COPY"), before));
  dir_.MakeFile("NEXT", "replacement");
  ASSERT_EQ(Backend().RenameReplacing(Path("NEXT"), Path("COPY"), reason), FileResult::kDone);
  EXPECT_EQ(dir_.Contents("COPY"), "replacement");
  EXPECT_FALSE(dir_.Exists("NEXT"));
  ASSERT_TRUE(Backend().IdentityOfFile(Path("COPY"), after));
  EXPECT_FALSE(before == after);
  ASSERT_TRUE(Backend().StampOfFile(Path("COPY"), stamp));
  EXPECT_EQ(stamp.size, 11);
  EXPECT_EQ(Backend().SizeOfFile(Path("COPY")), 11);
  EXPECT_EQ(Backend().SizeOfFile(Path("MISSING")), -1);
  EXPECT_FALSE(Backend().StampOfFile(Path("MISSING"), stamp));
  EXPECT_EQ(Backend().RenameReplacing(Path("MISSING"), Path("COPY"), reason),
            FileResult::kAbsent);

  ASSERT_EQ(Backend().RemoveFile(Path("COPY"), reason), FileResult::kDone);
  EXPECT_FALSE(dir_.Exists("COPY"));
  EXPECT_EQ(Backend().RemoveFile(Path("COPY"), reason), FileResult::kAbsent);
}

TEST_F(FileSystemContract, ListsFilesButNotDirectories) {
  dir_.MakeFile("A", "1");
  dir_.MakeFile("B", "");
  dir_.MakeDirectory("SUB");
  std::vector<std::string> names;
  ASSERT_TRUE(Backend().ListFiles(dir_.path(), names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(Backend().ListFiles(dir_.path() + "/", names));
  EXPECT_EQ(names.size(), 2u);
  EXPECT_FALSE(Backend().ListFiles(Path("MISSING"), names));
}

TEST_F(FileSystemContract, TheLockIsHeldOnceAndRefusesFilesItDidNotMake) {
  std::string reason;
  FileLock lock = kNoLock, second = kNoLock;
  ASSERT_EQ(Backend().TryLockFile(Path("LOCK"), lock, reason), FileResult::kDone) << reason;
  EXPECT_TRUE(dir_.Exists("LOCK"));
  EXPECT_EQ(Backend().TryLockFile(Path("LOCK"), second, reason), FileResult::kBusy);
  EXPECT_EQ(second, kNoLock);
  Backend().UnlockFile(Path("LOCK"), lock);
  EXPECT_FALSE(dir_.Exists("LOCK"));

  // A file with data, or a directory, is never taken, nor waited for as
  // if another pack held it.
  dir_.MakeFile("FULL", "a user's file");
  dir_.MakeDirectory("DIR");
  const struct {
    const char* leaf;
    const char* says;
  } kRefused[] = {{"FULL", "holds data"}, {"DIR", ""}};
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.leaf);
    lock = kNoLock;
    EXPECT_EQ(Backend().TryLockFile(Path(c.leaf), lock, reason), FileResult::kFailed);
    EXPECT_EQ(lock, kNoLock);
    EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
    EXPECT_TRUE(dir_.Exists(c.leaf));
  }
  EXPECT_EQ(dir_.Contents("FULL"), "a user's file");
}

TEST_F(FileSystemContract, ReplacingWritesWholeFilesOrLeavesTheOldOne) {
  const struct {
    const char* what;
    bool exists;
    bool writer_fails;
    bool done;
    const char* after;  // the file's bytes afterwards
  } kCases[] = {
      {"a new file", false, false, true, "new bytes"},
      {"an old file", true, false, true, "new bytes"},
      {"a writer that fails", true, true, false, "old bytes"},
      {"a writer that fails, no file", false, true, false, "<none>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    if (c.exists) dir.MakeFile("log.adi", "old bytes");
    std::string error, warning;
    EXPECT_EQ(Backend().ReplaceUserFile(dir.path() + "/log.adi",
                                        Writing("new bytes", c.writer_fails), error, warning),
              c.done)
        << error;
    EXPECT_EQ(dir.Contents("log.adi"), c.after);
    if (!c.done) {
      EXPECT_NE(error.find("log.adi: "), std::string::npos) << error;
    }
    std::vector<std::string> names;
    ASSERT_TRUE(Backend().ListFiles(dir.path(), names));
    EXPECT_EQ(names.size(), c.after == std::string("<none>") ? 0u : 1u);  // no temporary left
  }
}

TEST_F(FileSystemContract, ReplacingThroughALinkKeepsTheLink) {
  dir_.MakeFile("target.adi", "old");
  if (!dir_.MakeLink("link.adi", "target.adi")) GTEST_SKIP() << "no links for this user";
  std::string error, warning;
  ASSERT_TRUE(Backend().ReplaceUserFile(Path("link.adi"), Writing("new"), error, warning))
      << error;
  EXPECT_EQ(dir_.Contents("target.adi"), "new");
  // Still a link: what the target holds next is what the link shows.
  dir_.MakeFile("target.adi", "later");
  EXPECT_EQ(dir_.Contents("link.adi"), "later");
}

TEST_F(FileSystemContract, ReplacingRemovesTheTemporariesOfRunsThatAreGone) {
  dir_.MakeFile("log.adi", "old");
  const std::string prefix = Backend().TemporaryPrefixFor(dir_.path() + "/log.adi");
  EXPECT_NE(prefix.find("log.adi.korva-"), std::string::npos) << prefix;
  unsigned long process = 0;
  const std::string gone = prefix + std::to_string(kGoneProcess) + "-abcdefgh";
  const std::string looks_alike = prefix + std::to_string(kGoneProcess) + "-abc";  // too short
  dir_.MakeFile(gone, "left behind");
  dir_.MakeFile(looks_alike, "a user's file");
  ASSERT_FALSE(Backend().ProcessAlive(kGoneProcess));
  ASSERT_TRUE(ProcessOfTemporary(gone, prefix, process));
  std::string error, warning;
  ASSERT_TRUE(Backend().ReplaceUserFile(dir_.path() + "/log.adi", Writing("new"), error, warning))
      << error;
  EXPECT_EQ(dir_.Contents("log.adi"), "new");
  EXPECT_FALSE(dir_.Exists(gone));
  EXPECT_TRUE(dir_.Exists(looks_alike));
  EXPECT_NE(warning.find("left by a run that was stopped"), std::string::npos) << warning;
  EXPECT_NE(warning.find(gone), std::string::npos) << warning;
}

}  // namespace
}  // namespace korva
