// SPDX-License-Identifier: MIT
// What only the POSIX backend of the file-system table does: a replaced
// file keeps its permission bits, a symbolic link stays a link, and a file
// of several names is neither replaced nor taken as the lock; standard
// input is read through a handle of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_system.h"
#include "tests/support/scratch_directory.h"

namespace korva {
namespace {

using ::korva::testing::ScratchDirectory;

// Runs the native file-system table against real files in a scratch directory and compares both
// the reported result and what the directory holds afterwards. New contents reach ReplaceUserFile
// as a callback that hands one fixed string to a sink and passes on what the sink returns.
// Refusals are told apart by a phrase in the error text, so rewording a message breaks these
// tests. Standard input is tested by pointing descriptor 0 of the whole process at a file, so it
// is saved first and put back last.
FileWriter Writing(const std::string& bytes) {
  return [bytes](const ByteSink& sink) { return sink(bytes.data(), bytes.size()); };
}

TEST(PosixFileSystem, StandardInputIsReadThroughAHandleOfItsOwn) {
  ScratchDirectory dir;
  // Byte 26 (octal 032) stands in the middle and both lines end in CR LF; all 23 bytes must come
  // back, so a read that stopped at that byte or changed the line ends would fail.
  const std::string bytes("<CALL:5>K1ABC\r\n\032<EOR>\r\n");
  dir.MakeFile("LOG", bytes);
  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  const int log = open((dir.path() + "/LOG").c_str(), O_RDONLY);
  ASSERT_GE(log, 0);
  ASSERT_EQ(dup2(log, 0), 0);
  close(log);
  OpenedFile file = kNotOpened;
  std::string reason, back(64, '\0');
  std::size_t got = 0;
  ASSERT_EQ(kNativeFileSystem.OpenStandardInput(file, reason), FileResult::kDone) << reason;
  EXPECT_TRUE(kNativeFileSystem.ReadUpTo(file, &back[0], back.size(), got, reason));
  EXPECT_TRUE(kNativeFileSystem.CloseFile(file, reason));
  EXPECT_EQ(back.substr(0, got), bytes);
  EXPECT_NE(fcntl(0, F_GETFD), -1);  // standard input itself still open
  dup2(saved, 0);
  close(saved);
}

TEST(PosixFileSystem, ReplacingKeepsLinksAndModesAndRefusesHardLinkedFiles) {
  ScratchDirectory dir;
  dir.MakeFile("target.adi", "old");
  ASSERT_EQ(chmod(dir.SystemPath("target.adi").c_str(), 0640), 0);
  ASSERT_TRUE(dir.MakeLink("link.adi", "target.adi"));
  std::string error, warning;
  ASSERT_TRUE(
      kNativeFileSystem.ReplaceUserFile(dir.SystemPath("link.adi"), Writing("new"), error, warning))
      << error;
  struct stat st;
  // lstat looks at the link itself; stat would follow it and could not show that a plain file had
  // taken its place.
  ASSERT_EQ(lstat(dir.SystemPath("link.adi").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.Contents("target.adi"), "new");
  ASSERT_EQ(stat(dir.SystemPath("target.adi").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // The second name raises the file's link count to 2, so the kind of call that worked above must
  // now fail and leave "new" in place.
  ASSERT_EQ(link(dir.SystemPath("target.adi").c_str(), dir.SystemPath("other.adi").c_str()), 0);
  EXPECT_FALSE(kNativeFileSystem.ReplaceUserFile(dir.SystemPath("target.adi"), Writing("x"),
                                                 error, warning));
  EXPECT_NE(error.find("hard links"), std::string::npos) << error;
  EXPECT_EQ(dir.Contents("target.adi"), "new");
}

TEST(PosixFileSystem, TheLockRefusesALinkAndKeepsWhatItNames) {
  ScratchDirectory dir;
  // Left empty, so that the refusal cannot come from the target's contents.
  dir.MakeFile("TARGET", "");
  ASSERT_TRUE(dir.MakeLink("LOCK", "TARGET"));
  FileLock lock = kNoLock;
  std::string reason;
  EXPECT_EQ(kNativeFileSystem.TryLockFile(dir.SystemPath("LOCK"), lock, reason),
            FileResult::kFailed);
  EXPECT_EQ(lock, kNoLock);
  EXPECT_NE(reason.find("symbolic link"), std::string::npos) << reason;
  EXPECT_TRUE(dir.Exists("LOCK"));
  EXPECT_TRUE(dir.Exists("TARGET"));
}

TEST(PosixFileSystem, TheLockRefusesAnEmptyFileOfSeveralNames) {
  ScratchDirectory dir;
  dir.MakeFile("LOCK", "");
  ASSERT_EQ(link(dir.SystemPath("LOCK").c_str(), dir.SystemPath("ALSO").c_str()), 0);
  FileLock lock = kNoLock;
  std::string reason;
  EXPECT_EQ(kNativeFileSystem.TryLockFile(dir.SystemPath("LOCK"), lock, reason),
            FileResult::kFailed);
  EXPECT_NE(reason.find("hard links"), std::string::npos) << reason;
  EXPECT_TRUE(dir.Exists("LOCK"));
  EXPECT_TRUE(dir.Exists("ALSO"));
}

}  // namespace
}  // namespace korva
