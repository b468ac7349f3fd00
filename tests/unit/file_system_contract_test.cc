// SPDX-License-Identifier: MIT
// The contract of the file-system table, held against whichever backend
// this build has (POSIX natively, Win32 under Wine) on real files in a
// fresh directory: what the publisher and the tool rely on from either.
// What only one backend does is tested beside it
// (posix_file_system_test.cc). The operations made of the primitives are
// also held against a table whose reads and writes move a few bytes at a
// time, or fail part way, as a pipe, a full disk or a signal may make them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/scratch_directory.h"

namespace korva {
namespace {

using ::korva::testing::ScratchDirectory;

// Tests that take the table unchanged call through this accessor. FileSystemLoops copies the same
// table instead and swaps single entries in its copy, so the native one is never altered.
const FileSystem& Backend() { return kNativeFileSystem; }

// A process id no process has: above every system's range in use, below
// the largest a temporary's name carries.
const unsigned long kGoneProcess = 2147483632UL;

// GoogleTest builds a new fixture object for each test, so the names one test leaves behind cannot
// meet those of the next. Names such as "LOG" or "DIR" may therefore be used again freely from
// test to test.
class FileSystemContract : public ::testing::Test {
 protected:
  // `leaf` as the publisher and the tool join names.
  std::string Path(const std::string& leaf) const { return dir_.path() + "/" + leaf; }
  ScratchDirectory dir_;
};

// Makes the writer that ReplaceUserFile calls. The bytes are captured by value, so the writer does
// not depend on the caller's string. The sink is called before `fail_after` is looked at, so a
// failing writer has already handed over its whole content when it returns false. A sink that
// returns false makes the writer fail as well.
FileWriter Writing(const std::string& bytes, bool fail_after = false) {
  return [bytes, fail_after](const ByteSink& sink) {
    return sink(bytes.data(), bytes.size()) && !fail_after;
  };
}

// Only names made as the tool makes them, for this file and this host,
// give a process id; a user's file that merely looks alike gives none.
TEST(FileSystemNames, TellTheProcessOfATemporaryName) {
  // The dash and the dot of "my-host.example" are dropped. The dashes that remain after the host
  // then only separate fields, and a host name with dashes cannot shift the place where the
  // process id is read.
  const std::string prefix = TemporaryPrefix(".log.adi", "my-host.example");
  EXPECT_EQ(prefix, ".log.adi.korva-myhostexample-");
  // An empty host name still yields a usable prefix, with "host" in its place. A leading dot
  // appears only if the name passed in has one.
  EXPECT_EQ(TemporaryPrefix("log.adi", ""), "log.adi.korva-host-");
  // After the prefix come digits, a dash and the random part. "4242-aB3xYz" gives 4242, and
  // "7-0123456789abcdef.tmp" gives 7. A single wrong field refuses the whole name: "42x" is not a
  // number, "aB3xY" is one character short and "aB3-Yz" has a dash inside.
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
    // The process id is compared only for accepted names. What the function leaves in `process`
    // for a refused one is not part of what is held here.
    if (c.ours) {
      EXPECT_EQ(process, c.process) << c.name;
    }
  }
}


TEST_F(FileSystemContract, BoundedReadsRefuseOverLongFilesAndTellAbsentOnes) {
  dir_.MakeFile("TEN", "0123456789");
  dir_.MakeFile("EMPTY", "");
  dir_.MakeDirectory("DIR");
  // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9. An empty
  // file passes even with a limit of 0, and an absent file is told apart from one that is too
  // long.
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
    // Starting from "stale" shows that the call sets the output itself. A refused or absent file
    // must leave an empty string, never what a former read put there.
    std::string bytes = "stale", reason;
    EXPECT_EQ(Backend().ReadWholeFile(Path(c.leaf), c.most, bytes, reason), c.want) << reason;
    EXPECT_EQ(bytes, c.bytes);
    // The reason must give the file's real size, 10 bytes, which differs from the limit of 9 in
    // the refused case.
    if (c.want == FileResult::kFailed) {
      EXPECT_NE(reason.find("10 bytes"), std::string::npos) << reason;
    }
  }
  std::string bytes, reason;
  // Just "not done" is asked for a directory, so a backend may report it as failed or as absent.
  EXPECT_NE(Backend().ReadWholeFile(Path("DIR"), 100, bytes, reason), FileResult::kDone);
}

TEST_F(FileSystemContract, StartsAndComparisonsReadOnlyWhatTheyNeed) {
  dir_.MakeFile("DATA", "abcdef");
  // Asking for more than the file holds is no error: 100 bytes of a six-byte file give those six.
  // Asking for none gives an empty string and still kDone.
  const struct {
    std::size_t count;
    const char* want;
  } kStarts[] = {{0, ""}, {3, "abc"}, {6, "abcdef"}, {100, "abcdef"}};
  for (const auto& c : kStarts) {
    std::string bytes, reason;
    ASSERT_EQ(Backend().ReadFileStart(Path("DATA"), c.count, bytes, reason), FileResult::kDone);
    EXPECT_EQ(bytes, c.want) << c.count;
  }
  // "abcde" is a beginning of the file and "abcdefg" begins with the whole file, so comparing the
  // shared bytes alone would call both equal. The lengths have to agree too.
  const struct {
    const char* bytes;
    bool same;
  } kHolds[] = {{"abcdef", true}, {"abcdeg", false}, {"abcde", false}, {"abcdefg", false}};
  for (const auto& c : kHolds) {
    // Starts as the opposite of the wanted answer, so a call that left it untouched would be
    // noticed.
    bool same = !c.same;
    std::string reason;
    ASSERT_EQ(Backend().FileHolds(Path("DATA"), c.bytes, same, reason), FileResult::kDone);
    EXPECT_EQ(same, c.same) << c.bytes;
  }
  std::string bytes, reason;
  // Starts true so that the last check means something: for an absent file the answer must be set
  // to false, not merely left alone.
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
  // The reason does not carry the name itself, so a caller can put the name in front of it.
  EXPECT_EQ(reason, "is a directory");
  EXPECT_EQ(Backend().ReadInput(Path("MISSING"), bytes, reason), FileResult::kAbsent);
  // `rfind` with position 0 asks whether the text starts with these words. What follows the
  // parenthesis is left open, as it may differ between systems.
  EXPECT_EQ(reason.rfind("cannot be opened (", 0), 0u) << reason;
}

// What korva harvest reads: a log of any size in pieces, with the reasons
// of a whole read; standard input through a handle of its own.
TEST_F(FileSystemContract, UserInputIsOpenedToReadInPieces) {
  const std::string big(200000, 'q');  // several pieces
  dir_.MakeFile("LOG", big);
  dir_.MakeDirectory("DIR");
  OpenedFile file = kNotOpened;
  std::int64_t size = 0;
  std::string reason;
  ASSERT_EQ(Backend().OpenInput(Path("LOG"), file, size, reason), FileResult::kDone) << reason;
  EXPECT_EQ(size, 200000);
  std::string back;
  char piece[65536];
  std::size_t got = 0;
  // ReadUpTo fills the buffer unless the end comes first, so a count below the buffer's size ends
  // the loop. 200000 bytes take three full reads of 65536 and a last one of 3392. ReadSome gives
  // no such promise, and its loop further down goes on until a read returns 0.
  do {
    ASSERT_TRUE(Backend().ReadUpTo(file, piece, sizeof piece, got, reason)) << reason;
    back.append(piece, got);
  } while (got == sizeof piece);
  EXPECT_EQ(back, big);
  EXPECT_TRUE(Backend().CloseFile(file, reason));
  EXPECT_EQ(Backend().OpenInput(Path("DIR"), file, size, reason), FileResult::kFailed);
  EXPECT_EQ(reason, "is a directory");
  // A refused open must leave kNotOpened in the variable, even though it held the log's handle
  // before. Callers can then tell from the variable alone that there is nothing to close.
  EXPECT_EQ(file, kNotOpened);
  EXPECT_EQ(Backend().OpenInput(Path("MISSING"), file, size, reason), FileResult::kAbsent);
  EXPECT_EQ(reason.rfind("cannot be opened (", 0), 0u) << reason;
  // Closing the handle of standard input leaves standard input open.
  if (Backend().OpenStandardInput(file, reason) == FileResult::kDone) {
    EXPECT_TRUE(Backend().CloseFile(file, reason)) << reason;
    // This second opening is the real check: it would be refused if closing the first handle had
    // closed standard input itself.
    ASSERT_EQ(Backend().OpenStandardInput(file, reason), FileResult::kDone) << reason;
    EXPECT_TRUE(Backend().CloseFile(file, reason)) << reason;
  } else {
    // A test run may have no standard input at all. The backend may then refuse, as long as it
    // says why.
    EXPECT_FALSE(reason.empty());
  }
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
  // With the source absent, the destination must not be left behind as an empty file.
  EXPECT_FALSE(dir_.Exists("C2"));

  FileIdentity before, after;
  FileStamp stamp;
  ASSERT_TRUE(Backend().IdentityOfFile(Path("COPY"), before));
  dir_.MakeFile("NEXT", "replacement");
  ASSERT_EQ(Backend().RenameReplacing(Path("NEXT"), Path("COPY"), reason), FileResult::kDone);
  EXPECT_EQ(dir_.Contents("COPY"), "replacement");
  EXPECT_FALSE(dir_.Exists("NEXT"));
  ASSERT_TRUE(Backend().IdentityOfFile(Path("COPY"), after));
  // The name COPY now leads to another file, so the rename moved NEXT into place and did not write
  // its bytes into the old file. Code that remembers an identity can notice a replacement this
  // way.
  EXPECT_FALSE(before == after);
  ASSERT_TRUE(Backend().StampOfFile(Path("COPY"), stamp));
  EXPECT_EQ(stamp.size, 11);
  EXPECT_EQ(Backend().SizeOfFile(Path("COPY")), 11);
  // Absent is -1, since 0 is the size of an empty file.
  EXPECT_EQ(Backend().SizeOfFile(Path("MISSING")), -1);
  EXPECT_FALSE(Backend().StampOfFile(Path("MISSING"), stamp));
  EXPECT_EQ(Backend().RenameReplacing(Path("MISSING"), Path("COPY"), reason),
            FileResult::kAbsent);

  // Getting kDone here also shows that the refused rename just above left COPY in place, because
  // removing a missing name gives kAbsent, as the second removal shows.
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
  // The order of a listing is not part of the contract, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(Backend().ListFiles(dir_.path() + "/", names));
  // The vector still held the two names of the first listing. A size of 2, not 4, shows that the
  // call replaces the list and does not add to it.
  EXPECT_EQ(names.size(), 2u);
  EXPECT_FALSE(Backend().ListFiles(Path("MISSING"), names));
}

TEST_F(FileSystemContract, TheLockIsHeldOnceAndRefusesFilesItDidNotMake) {
  std::string reason;
  FileLock lock = kNoLock, second = kNoLock;
  ASSERT_EQ(Backend().TryLockFile(Path("LOCK"), lock, reason), FileResult::kDone) << reason;
  EXPECT_TRUE(dir_.Exists("LOCK"));
  // The second try comes from the same process and is still refused, so the lock is not
  // re-entrant. kBusy means that someone holds it and is kept apart from kFailed, which the names
  // further down get.
  EXPECT_EQ(Backend().TryLockFile(Path("LOCK"), second, reason), FileResult::kBusy);
  EXPECT_EQ(second, kNoLock);
  // Unlocking takes the path as well as the handle because the lock file goes with it, so that the
  // next holder finds the name free.
  Backend().UnlockFile(Path("LOCK"), lock);
  EXPECT_FALSE(dir_.Exists("LOCK"));

  // A file with data, or a directory, is never taken, nor waited for as
  // if another pack held it.
  dir_.MakeFile("FULL", "a user's file");
  dir_.MakeDirectory("DIR");
  // For the directory no wording is fixed: searching for an empty string succeeds in whatever
  // reason is given. Just the reason for a file with data has words that must appear.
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
  // In the failing rows the writer has already passed on all nine bytes before it returns false.
  // Even a complete temporary must therefore be thrown away when the writer reports failure.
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
    // Each case gets a directory of its own, because the count of names at the end of the loop
    // must see this case's files alone.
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
    // The conversion to std::string makes this a comparison of text. Two `const char*` values
    // would be compared by address.
    EXPECT_EQ(names.size(), c.after == std::string("<none>") ? 0u : 1u);  // no temporary left
  }
}

TEST_F(FileSystemContract, ReplacingThroughALinkKeepsTheLink) {
  dir_.MakeFile("target.adi", "old");
  // GTEST_SKIP returns from the test, so nothing below runs where links cannot be made.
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
  // The backend returns a bare name without a directory, which is why it can be joined to leaf
  // names below. The search allows for something in front of "log.adi", such as a leading dot.
  EXPECT_NE(prefix.find("log.adi.korva-"), std::string::npos) << prefix;
  unsigned long process = 0;
  const std::string gone = prefix + std::to_string(kGoneProcess) + "-abcdefgh";
  const std::string looks_alike = prefix + std::to_string(kGoneProcess) + "-abc";  // too short
  dir_.MakeFile(gone, "left behind");
  dir_.MakeFile(looks_alike, "a user's file");
  // These two asserts check the setup. A temporary is only left over when its name is read as one
  // and its process is gone. If either did not hold, keeping the file would be right and the
  // checks below would mislead.
  ASSERT_FALSE(Backend().ProcessAlive(kGoneProcess));
  ASSERT_TRUE(ProcessOfTemporary(gone, prefix, process));
  std::string error, warning;
  ASSERT_TRUE(Backend().ReplaceUserFile(dir_.path() + "/log.adi", Writing("new"), error, warning))
      << error;
  EXPECT_EQ(dir_.Contents("log.adi"), "new");
  EXPECT_FALSE(dir_.Exists(gone));
  EXPECT_TRUE(dir_.Exists(looks_alike));
  // The clean-up is told as a warning while the call itself returns true: the user's file was
  // replaced, and the removal of another run's file is only news.
  EXPECT_NE(warning.find("left by a run that was stopped"), std::string::npos) << warning;
  EXPECT_NE(warning.find(gone), std::string::npos) << warning;
}

TEST_F(FileSystemContract, PrimitivesCreateWriteReadAndClose) {
  std::string reason;
  OpenedFile file = kNotOpened;
  ASSERT_EQ(Backend().CreateFileToWrite(Path("MADE"), file, reason), FileResult::kDone) << reason;
  ASSERT_NE(file, kNotOpened);
  const std::string bytes = "made by parts";
  std::size_t at = 0;
  // WriteSome may take fewer bytes than it is offered, so the rest is offered again from `at`. The
  // check that at least one byte moved keeps this loop from running forever.
  while (at < bytes.size()) {
    std::size_t put = 0;
    ASSERT_TRUE(Backend().WriteSome(file, bytes.data() + at, bytes.size() - at, put, reason))
        << reason;
    ASSERT_GE(put, 1u);
    at += put;
  }
  EXPECT_TRUE(Backend().FlushFile(file, reason)) << reason;
  EXPECT_TRUE(Backend().CloseFile(file, reason)) << reason;
  EXPECT_EQ(dir_.Contents("MADE"), bytes);

  // An existing name is never opened to write; a missing directory is told
  // apart from other refusals, and neither is taken for a busy file.
  file = kNotOpened;
  EXPECT_EQ(Backend().CreateFileToWrite(Path("MADE"), file, reason), FileResult::kFailed);
  EXPECT_EQ(file, kNotOpened);
  EXPECT_EQ(Backend().CreateFileToWrite(Path("NO-DIR/NEW"), file, reason), FileResult::kAbsent);
  EXPECT_EQ(dir_.Contents("MADE"), bytes);

  // Read back in small parts to the end, which reads as 0 bytes.
  std::int64_t size = -1;
  ASSERT_EQ(Backend().OpenFileToRead(Path("MADE"), file, size, reason), FileResult::kDone)
      << reason;
  EXPECT_EQ(size, static_cast<std::int64_t>(bytes.size()));
  std::string back;
  for (;;) {
    char part[4];
    // 99 is more than the buffer holds, so a call that succeeded without setting the count would
    // fail the bound check and not append bytes it never read.
    std::size_t got = 99;
    ASSERT_TRUE(Backend().ReadSome(file, part, sizeof part, got, reason)) << reason;
    ASSERT_LE(got, sizeof part);
    // Zero alone means the end, and a short count does not. The 13 bytes need at least four reads
    // of up to 4 bytes, then one more that returns 0.
    if (got == 0) break;
    back.append(part, got);
  }
  EXPECT_EQ(back, bytes);
  EXPECT_TRUE(Backend().CloseFile(file, reason));
  EXPECT_EQ(Backend().OpenFileToRead(Path("MISSING"), file, size, reason), FileResult::kAbsent);

  // Set back so that the size checked below must come from OpenInputToRead and not from the
  // opening before it.
  size = 0;
  ASSERT_EQ(Backend().OpenInputToRead(Path("MADE"), file, size, reason), FileResult::kDone);
  EXPECT_EQ(size, static_cast<std::int64_t>(bytes.size()));
  EXPECT_TRUE(Backend().CloseFile(file, reason));
  EXPECT_EQ(Backend().OpenInputToRead(Path("MISSING"), file, size, reason), FileResult::kAbsent);
}

TEST_F(FileSystemContract, NamesAreToldByKindAndByWhatTheyLeadTo) {
  dir_.MakeFile("FILE", "x");
  dir_.MakeFile("OTHER", "x");
  dir_.MakeDirectory("DIR");
  EXPECT_EQ(Backend().KindOfPath(Path("FILE")), PathKind::kFile);
  EXPECT_EQ(Backend().KindOfPath(Path("DIR")), PathKind::kDirectory);
  EXPECT_EQ(Backend().KindOfPath(Path("DIR") + "/"), PathKind::kDirectory);
  EXPECT_EQ(Backend().KindOfPath(Path("MISSING")), PathKind::kMissing);
  // A name below a regular file cannot exist, so it counts as missing and not as an error or
  // another kind.
  EXPECT_EQ(Backend().KindOfPath(Path("FILE/BELOW")), PathKind::kMissing);

  FileIdentity identity;
  EXPECT_TRUE(Backend().IdentityOfPath(Path("FILE"), identity));
  EXPECT_TRUE(Backend().IdentityOfPath(Path("DIR"), identity));
  EXPECT_FALSE(Backend().IdentityOfPath(Path("MISSING"), identity));
  // Sameness is decided by the file a path leads to, not by spelling or content. Two missing names
  // are not the same even when spelled alike, since neither leads to a file that could be
  // compared.
  const struct {
    std::string a, b;
    bool same;
  } kCases[] = {
      {Path("FILE"), Path("FILE"), true},
      {Path("FILE"), Path("DIR/../FILE"), true},  // spelled otherwise
      {Path("DIR"), Path("DIR") + "/", true},
      {Path("DIR"), dir_.SystemPath("DIR"), true},
      {Path("FILE"), Path("OTHER"), false},       // same bytes, another file
      {Path("FILE"), Path("DIR"), false},
      {Path("MISSING"), Path("MISSING"), false},  // leads nowhere
      {Path("FILE"), Path("MISSING"), false},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(Backend().SameFileOrDirectory(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F(FileSystemContract, NamesAreFollowedThroughLinks) {
  dir_.MakeFile("FILE", "x");
  dir_.MakeFile("OTHER", "x");
  dir_.MakeDirectory("DIR");
  if (!dir_.MakeLink("LINK", "FILE") || !dir_.MakeLink("DIRLINK", "DIR"))
    GTEST_SKIP() << "no links for this user";
  EXPECT_EQ(Backend().KindOfPath(Path("LINK")), PathKind::kFile);
  EXPECT_EQ(Backend().KindOfPath(Path("DIRLINK")), PathKind::kDirectory);
  EXPECT_TRUE(Backend().SameFileOrDirectory(Path("LINK"), Path("FILE")));
  EXPECT_TRUE(Backend().SameFileOrDirectory(Path("DIRLINK"), Path("DIR")));
  EXPECT_FALSE(Backend().SameFileOrDirectory(Path("LINK"), Path("OTHER")));
}

TEST_F(FileSystemContract, DirectoriesAreMadeWithEveryMissingParent) {
  std::string reason;
  dir_.MakeFile("FILE", "x");
  // One level: the parent must exist, and an existing name is refused.
  ASSERT_EQ(Backend().MakeDirectory(Path("ONE"), reason), FileResult::kDone) << reason;
  EXPECT_EQ(Backend().KindOfPath(Path("ONE")), PathKind::kDirectory);
  // An existing name is refused here even when it is a directory, while MakeDirectories below
  // takes an existing directory as success. A missing parent gives kAbsent, and nothing is made on
  // the way.
  EXPECT_EQ(Backend().MakeDirectory(Path("ONE"), reason), FileResult::kFailed);
  EXPECT_EQ(Backend().MakeDirectory(Path("FILE"), reason), FileResult::kFailed);
  EXPECT_EQ(Backend().MakeDirectory(Path("NO/TWO"), reason), FileResult::kAbsent);
  EXPECT_FALSE(dir_.Exists("NO"));

  // The rows run in order in one directory and build on each other: the second "A/B/C" finds what
  // the first made, and "A/D/" finds A already there.
  const struct {
    std::string path;
    bool made;
  } kCases[] = {
      {Path("A/B/C"), true},
      {Path("A/B/C"), true},  // there already
      {Path("A/D/"), true},   // a separator at the end
      {Path("ONE"), true},
      {dir_.SystemPath("E") + "/F//G", true},
      {Path("FILE/SUB"), false},  // a file in the way
      {Path("FILE"), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    // Cleared so that the check for a reason below cannot be met by text left over from an earlier
    // call.
    reason.clear();
    EXPECT_EQ(Backend().MakeDirectories(c.path, reason) == FileResult::kDone, c.made) << reason;
    EXPECT_EQ(Backend().KindOfPath(c.path) == PathKind::kDirectory, c.made);
    if (!c.made) {
      EXPECT_FALSE(reason.empty());
    }
  }
  EXPECT_EQ(dir_.Contents("FILE"), "x");
}

TEST(FileSystemNames, TheParentIsTheDirectoryInFrontOfTheLastName) {
  // The parent is worked out from the text alone, with both separators understood on either
  // system. Separators at the end are dropped first, so "/tmp/x/rel/" gives "/tmp/x", and doubled
  // ones in the middle count as one. "C:\rel" keeps its separator and gives "C:\", because "C:"
  // alone means the current directory of that drive. A root, or a name with no directory in front,
  // gives an empty string.
  const struct {
    const char* path;
    const char* parent;
  } kCases[] = {
      {"/tmp/x/rel", "/tmp/x"},       {"/tmp/x/rel/", "/tmp/x"},
      {"/rel", "/"},                  {"/", ""},
      {"rel", ""},                    {"sub/rel", "sub"},
      {"C:\\data\\rel", "C:\\data"}, {"C:\\rel", "C:\\"},
      {"C:\\", ""},                   {"Z:\\tmp\\x/rel", "Z:\\tmp\\x"},
      {"C:/data//rel", "C:/data"},    {"\\\\server\\share\\rel", "\\\\server\\share"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ParentDirectory(c.path), c.parent) << c.path;
}

TEST_F(FileSystemContract, NamesAreToldAsThemselvesWithoutFollowingLinks) {
  dir_.MakeFile("FILE", "x");
  dir_.MakeDirectory("DIR");
  const struct {
    std::string path;
    PathKind kind;
  } kCases[] = {
      {Path("FILE"), PathKind::kFile},
      {Path("DIR"), PathKind::kDirectory},
      {dir_.SystemPath("DIR"), PathKind::kDirectory},
      {Path("MISSING"), PathKind::kMissing},
      {Path("MISSING/BELOW"), PathKind::kMissing},
      {Path("FILE/BELOW"), PathKind::kMissing},
  };
  for (const auto& c : kCases) EXPECT_EQ(Backend().KindOfName(c.path), c.kind) << c.path;
  if (!dir_.MakeLink("LINK", "FILE") || !dir_.MakeLink("NOWHERE", "MISSING"))
    GTEST_SKIP() << "no links for this user";
  // The link is reported as kOther although it leads to a regular file. Code that must not walk
  // through links has to ask KindOfName, as KindOfPath would answer for the target.
  EXPECT_EQ(Backend().KindOfName(Path("LINK")), PathKind::kOther);
  EXPECT_EQ(Backend().KindOfName(Path("NOWHERE")), PathKind::kOther);
  // A link that leads nowhere is missing to KindOfPath yet still takes up its name. A missing
  // answer from KindOfPath therefore does not prove that a name is free.
  EXPECT_EQ(Backend().KindOfPath(Path("NOWHERE")), PathKind::kMissing);
}

TEST_F(FileSystemContract, DirectoriesAreListedAndEmptyOnesRemoved) {
  dir_.MakeFile("FILE", "x");
  dir_.MakeDirectory("ONE");
  dir_.MakeDirectory("TWO");
  dir_.MakeFile("TWO/INSIDE", "y");
  std::vector<std::string> names;
  ASSERT_TRUE(Backend().ListDirectories(dir_.path(), names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ONE", "TWO"}));
  EXPECT_TRUE(Backend().ListDirectories(dir_.path() + "/", names));
  EXPECT_EQ(names.size(), 2u);
  EXPECT_TRUE(Backend().ListDirectories(Path("ONE"), names));
  // `names` held two entries before this call, so an empty directory must also empty the list.
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(Backend().ListDirectories(Path("MISSING"), names));

  std::string reason;
  EXPECT_EQ(Backend().RemoveEmptyDirectory(Path("ONE"), reason), FileResult::kDone) << reason;
  EXPECT_FALSE(dir_.Exists("ONE"));
  EXPECT_EQ(Backend().RemoveEmptyDirectory(Path("ONE"), reason), FileResult::kAbsent);
  // A directory that still holds something is refused, and its content must survive. The result is
  // only asked to differ from kDone, so a backend may choose which refusal to report.
  EXPECT_NE(Backend().RemoveEmptyDirectory(Path("TWO"), reason), FileResult::kDone);
  EXPECT_EQ(dir_.Contents("TWO/INSIDE"), "y");
  EXPECT_NE(Backend().RemoveEmptyDirectory(Path("FILE"), reason), FileResult::kDone);
  EXPECT_EQ(dir_.Contents("FILE"), "x");
}

TEST_F(FileSystemContract, RenamesToANewNameNeverReplace) {
  dir_.MakeDirectory("PART");
  dir_.MakeFile("PART/A", "a");
  dir_.MakeDirectory("EMPTY");
  dir_.MakeFile("FILE", "file");
  dir_.MakeFile("OTHER", "other");
  std::string reason;
  // An existing name, even an empty directory that a plain rename of a
  // directory would replace, stays as it was.
  const struct {
    // The pairs cover a directory and a file, each moved onto an empty directory and onto a file.
    // A taken name gives kFailed, while kAbsent is kept for a missing source, as checked further
    // down.
    const char* from;
    const char* to;
  } kRefused[] = {{"PART", "EMPTY"}, {"PART", "FILE"}, {"FILE", "OTHER"}, {"FILE", "EMPTY"}};
  for (const auto& c : kRefused) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(Backend().RenameToNewName(Path(c.from), Path(c.to), reason), FileResult::kFailed);
    EXPECT_FALSE(reason.empty());
  }
  EXPECT_EQ(dir_.Contents("PART/A"), "a");
  EXPECT_EQ(Backend().KindOfName(Path("EMPTY")), PathKind::kDirectory);
  EXPECT_EQ(dir_.Contents("FILE"), "file");
  EXPECT_EQ(dir_.Contents("OTHER"), "other");

  ASSERT_EQ(Backend().RenameToNewName(Path("PART"), Path("REL"), reason), FileResult::kDone)
      << reason;
  EXPECT_FALSE(dir_.Exists("PART"));
  // The directory moves with its content, so a tree filled under one name appears complete under
  // the other.
  EXPECT_EQ(dir_.Contents("REL/A"), "a");
  ASSERT_EQ(Backend().RenameToNewName(Path("FILE"), dir_.SystemPath("NEW"), reason),
            FileResult::kDone)
      << reason;
  EXPECT_EQ(dir_.Contents("NEW"), "file");
  EXPECT_EQ(Backend().RenameToNewName(Path("MISSING"), Path("ELSE"), reason),
            FileResult::kAbsent);
  EXPECT_FALSE(dir_.Exists("ELSE"));

  if (!dir_.MakeLink("NOWHERE", "MISSING")) GTEST_SKIP() << "no links for this user";
  // The target of this link is missing, so a check that followed it would take the name for free.
  // The name is in use, and the link must remain as it was.
  EXPECT_EQ(Backend().RenameToNewName(Path("REL"), Path("NOWHERE"), reason), FileResult::kFailed);
  EXPECT_EQ(dir_.Contents("REL/A"), "a");
  EXPECT_EQ(Backend().KindOfName(Path("NOWHERE")), PathKind::kOther);
}

TEST_F(FileSystemContract, TreesOfFilesAreRemovedWhole) {
  dir_.MakeDirectory("TREE");
  dir_.MakeFile("TREE/A", "a");
  dir_.MakeFile("TREE/B", "");
  dir_.MakeDirectory("TREE/SUB");
  dir_.MakeDirectory("TREE/SUB/DEEPER");
  dir_.MakeFile("TREE/SUB/DEEPER/C", "c");
  dir_.MakeDirectory("TREE/EMPTY");
  dir_.MakeFile("FILE", "x");
  std::string reason;
  ASSERT_EQ(Backend().RemoveDirectoryTree(Path("TREE"), reason), FileResult::kDone) << reason;
  EXPECT_FALSE(dir_.Exists("TREE"));
  EXPECT_EQ(Backend().RemoveDirectoryTree(Path("TREE"), reason), FileResult::kAbsent);
  // A regular file is not a tree: it is refused and kept, not removed as if it were a tree of one.
  EXPECT_EQ(Backend().RemoveDirectoryTree(Path("FILE"), reason), FileResult::kFailed);
  EXPECT_EQ(dir_.Contents("FILE"), "x");

  // A link, in the tree or as the tree, is never followed.
  dir_.MakeDirectory("KEEP");
  dir_.MakeFile("KEEP/USER", "a user's file");
  dir_.MakeDirectory("TREE");
  dir_.MakeFile("TREE/A", "a");
  // A link's target is read from the link's own directory, hence "../KEEP" inside TREE and plain
  // "KEEP" beside it.
  if (!dir_.MakeLink("TREE/LINK", "../KEEP") || !dir_.MakeLink("KEEPLINK", "KEEP"))
    GTEST_SKIP() << "no links for this user";
  // The result is not checked, so a backend may remove a tree with a link in it or refuse. What
  // counts is that the file behind the link is still there at the end.
  Backend().RemoveDirectoryTree(Path("TREE"), reason);
  EXPECT_EQ(Backend().RemoveDirectoryTree(Path("KEEPLINK"), reason), FileResult::kFailed);
  EXPECT_EQ(dir_.Contents("KEEP/USER"), "a user's file");
}

// The steps ReplaceUserFile is made of, one by one.
TEST_F(FileSystemContract, AReplacementsStepsEachDoTheirPart) {
  dir_.MakeFile("log.adi", "old");
  dir_.MakeDirectory("DIR");
  std::string error, warning, reason;
  // A missing file is a valid thing to replace and gives `exists` false with success, whereas a
  // directory is an error before anything is written. The error starts with the path as the caller
  // spelled it.
  ReplacedFile missing, directory;
  ASSERT_TRUE(Backend().LookAtReplaced(Path("new.adi"), missing, error)) << error;
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.path, Path("new.adi"));
  EXPECT_FALSE(Backend().LookAtReplaced(Path("DIR"), directory, error));
  EXPECT_EQ(error.rfind(Path("DIR") + ": is not a regular file; nothing written", 0), 0u)
      << error;

  ReplacedFile old;
  ASSERT_TRUE(Backend().LookAtReplaced(Path("log.adi"), old, error)) << error;
  EXPECT_TRUE(old.exists);
  EXPECT_EQ(old.names, 1u);
  // `target` and `directory` are compared by the file they lead to and not as text, because the
  // backend may spell them in another way than the caller did.
  EXPECT_TRUE(Backend().SameFileOrDirectory(old.target, Path("log.adi"))) << old.target;
  EXPECT_TRUE(Backend().SameFileOrDirectory(old.directory, dir_.path())) << old.directory;

  // The temporary is new, beside the file, named for this run.
  const std::string prefix = Backend().TemporaryPrefixFor(old.target);
  std::string name;
  OpenedFile file = kNotOpened;
  // The steps depend on their order. Bytes and attributes go through the open handle, so both come
  // before CloseFile. Closing comes before PutInPlace, since Win32 refuses to rename a file that
  // is held open without sharing for deletion. The old file keeps its content until that last
  // step.
  ASSERT_TRUE(Backend().CreateTemporaryBeside(old, prefix, name, file, reason)) << reason;
  Backend().WatchTemporary(name);
  // The backend may join names with either separator, so the leaf is cut after the last of both
  // kinds.
  const std::string leaf = name.substr(name.find_last_of("/\\") + 1);
  unsigned long process = 0;
  EXPECT_TRUE(ProcessOfTemporary(leaf, prefix, process)) << leaf;
  // The id in the name belongs to a running process, which is what keeps other runs from taking
  // this temporary for a leftover while it is being written.
  EXPECT_TRUE(Backend().ProcessAlive(process));
  EXPECT_TRUE(dir_.Exists(leaf));
  ASSERT_TRUE(Backend().WriteAll(file, "new", 3, reason)) << reason;
  Backend().KeepAttributes(file, old, warning);
  EXPECT_EQ(warning, "");  // the user's own file: everything kept
  ASSERT_TRUE(Backend().CloseFile(file, reason)) << reason;
  ASSERT_TRUE(Backend().PutInPlace(name, old, warning, reason)) << reason;
  Backend().WatchTemporary("");
  EXPECT_EQ(dir_.Contents("log.adi"), "new");
  EXPECT_FALSE(dir_.Exists(leaf));
}

// The backend's table with reads and writes that move at most
// `g_part` bytes a call and fail once `g_budget` bytes have moved.
std::size_t g_part = 3;
// The largest std::size_t serves as no limit. Reads and writes draw on this one budget together.
// Both values are globals because the functions below must keep the parameters of the table's
// entries, which leave no room for them.
std::size_t g_budget = static_cast<std::size_t>(-1);

// A spent budget fails before the file is touched, even where the native read would have reported
// the end. Otherwise the request is cut to the smallest of the three limits, and what really moved
// is deducted. With parts of 1000 and a budget of 5000, five full reads succeed and the sixth
// fails.
bool ReadFewBytes(OpenedFile file, char* into, std::size_t count, std::size_t& got,
                  std::string& reason) {
  if (g_budget == 0) {
    reason = "injected read failure";
    return false;
  }
  const std::size_t most = std::min({count, g_part, g_budget});
  if (!kNativeFileSystem.ReadSome(file, into, most, got, reason)) return false;
  g_budget -= got;
  return true;
}

// Works as ReadFewBytes does and takes from the same budget, so in a copy the bytes read and the
// bytes written both count.
bool WriteFewBytes(OpenedFile file, const char* data, std::size_t size, std::size_t& put,
                   std::string& reason) {
  if (g_budget == 0) {
    reason = "injected write failure";
    return false;
  }
  const std::size_t most = std::min({size, g_part, g_budget});
  if (!kNativeFileSystem.WriteSome(file, data, most, put, reason)) return false;
  g_budget -= put;
  return true;
}

// Runs the composed operations on a copy of the native table with two primitives swapped. These
// tests depend on the operations reaching ReadSome and WriteSome through the table they are called
// on: one that went to the native table directly would never meet the short counts or the
// failures.
class FileSystemLoops : public FileSystemContract {
 protected:
  FileSystemLoops() : files_(kNativeFileSystem) {
    files_.ReadSome = ReadFewBytes;
    files_.WriteSome = WriteFewBytes;
    // The globals outlive a single test, and a failure test can leave the budget at 0, so both are
    // set afresh for each fixture.
    g_part = 3;
    g_budget = static_cast<std::size_t>(-1);
  }
  FileSystem files_;
};

// More than one 64 KiB piece, with no two pieces alike.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The letters step by 7, and the division by 251 shifts the pattern as it goes on. Bytes 0,
  // 65536 and 131072 become 'a', 'j' and 's', so a piece that is repeated, lost or swapped shows
  // up in the comparison.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return bytes;
}

TEST_F(FileSystemLoops, ShortReadsAndWritesStillMoveEveryByte) {
  // Sixteen moves of 4093 bytes make 65488, which leaves 48 for the last move of a 64 KiB piece.
  // The loops thus have to cope with a remainder smaller than the usual part.
  g_part = 4093;  // never a piece's multiple
  const std::string bytes = Pattern(150000);
  std::string reason, back;
  ASSERT_EQ(files_.WriteNewFile(Path("BIG"), bytes, reason), FileResult::kDone) << reason;
  EXPECT_EQ(dir_.Contents("BIG"), bytes);
  ASSERT_EQ(files_.ReadWholeFile(Path("BIG"), 1 << 20, back, reason), FileResult::kDone);
  EXPECT_EQ(back, bytes);
  ASSERT_EQ(files_.ReadInput(Path("BIG"), back, reason), FileResult::kDone);
  EXPECT_EQ(back, bytes);
  // 70000 lies 4464 bytes past the first 64 KiB, so the start has to be put together from more
  // than one piece and cut at the right byte.
  ASSERT_EQ(files_.ReadFileStart(Path("BIG"), 70000, back, reason), FileResult::kDone);
  EXPECT_EQ(back, bytes.substr(0, 70000));
  bool same = false;
  ASSERT_EQ(files_.FileHolds(Path("BIG"), bytes, same, reason), FileResult::kDone);
  EXPECT_TRUE(same);
  std::string changed = bytes;
  // One bit changes and the length stays the same, so the difference can only be found by
  // comparing content beyond the first 131072 bytes.
  changed[140000] ^= 1;  // in the third piece
  ASSERT_EQ(files_.FileHolds(Path("BIG"), changed, same, reason), FileResult::kDone);
  EXPECT_FALSE(same);
  ASSERT_EQ(files_.CopyToNewFile(Path("BIG"), Path("COPY"), reason), FileResult::kDone);
  EXPECT_EQ(dir_.Contents("COPY"), bytes);
}

TEST_F(FileSystemLoops, AFailurePartWayIsReportedAndLeavesNoNewFile) {
  const std::string bytes = Pattern(70000);
  dir_.MakeFile("SOURCE", bytes);
  std::string reason, back;
  g_part = 1000;
  // Five writes of 1000 bytes succeed before the sixth is refused. NEW has been made and partly
  // filled by then, so the operation has to remove it again.
  g_budget = 5000;
  EXPECT_EQ(files_.WriteNewFile(Path("NEW"), bytes, reason), FileResult::kFailed);
  EXPECT_EQ(reason, "injected write failure");
  EXPECT_FALSE(dir_.Exists("NEW"));

  g_budget = 66000;  // the copy reads 66000 bytes, writes them, then fails
  EXPECT_EQ(files_.CopyToNewFile(Path("SOURCE"), Path("COPY"), reason), FileResult::kFailed);
  // The budget is shared by the copy's reads and writes, so the check accepts the message of
  // whichever of them runs into the limit.
  EXPECT_NE(reason.find("injected"), std::string::npos) << reason;
  EXPECT_FALSE(dir_.Exists("COPY"));

  g_budget = 5000;
  EXPECT_EQ(files_.ReadWholeFile(Path("SOURCE"), 1 << 20, back, reason), FileResult::kFailed);
  EXPECT_EQ(reason, "injected read failure");
  // The failure before this used up the budget, so it is filled again. Without that the next
  // operation would fail on its first read and not part way through.
  g_budget = 5000;
  EXPECT_EQ(files_.ReadInput(Path("SOURCE"), back, reason), FileResult::kFailed);
  // ReadInput gives a wording of its own here, while ReadWholeFile above passes on the reason of
  // the primitive unchanged.
  EXPECT_EQ(reason, "read failed");
  g_budget = 5000;
  bool same = true;
  EXPECT_EQ(files_.FileHolds(Path("SOURCE"), bytes, same, reason), FileResult::kFailed);
  // The first 5000 bytes did match, but a comparison that could not be finished must not answer
  // true.
  EXPECT_FALSE(same);
  EXPECT_EQ(dir_.Contents("SOURCE"), bytes);
}

// Takes the place of the last step of a replacement. By then the temporary is complete, so this
// checks the clean-up after a full write, while the budget checks it after a partial one.
bool RefuseToPutInPlace(const std::string&, const ReplacedFile&, std::string&,
                        std::string& reason) {
  reason = "injected rename failure";
  return false;
}

// Whatever step fails, the user's file is as it was (or still absent), no
// temporary is left, and the message names the file, the step and why.
TEST_F(FileSystemLoops, AReplacementThatFailsAtAnyStepLeavesTheOldFile) {
  const struct {
    const char* what;
    bool exists;
    bool rename_fails;
    const char* error;  // after "<dir>/log.adi: "
  } kCases[] = {
      {"a write", true, false, "write failed (injected write failure); the file is as it was"},
      {"a write, no file", false, false, "write failed (injected write failure); nothing written"},
      {"the rename", true, true, "rename failed (injected rename failure); the file is as it was"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    if (c.exists) dir.MakeFile("log.adi", "old bytes");
    // A fresh copy for each case, so a swapped PutInPlace does not carry over into the next row.
    FileSystem files = files_;
    if (c.rename_fails) files.PutInPlace = RefuseToPutInPlace;
    g_part = 2;
    // With parts of 2 and a budget of 4, two writes pass and the third fails, leaving four of the
    // nine bytes in the temporary. The rename case needs all its writes to succeed, so its budget
    // has no limit.
    g_budget = c.rename_fails ? static_cast<std::size_t>(-1) : 4;
    std::string error, warning;
    EXPECT_FALSE(files.ReplaceUserFile(dir.path() + "/log.adi", Writing("new bytes"), error,
                                       warning));
    // The whole message is compared, including its ending: "the file is as it was" when there was
    // a file before, and "nothing written" when there was none.
    EXPECT_EQ(error, dir.path() + "/log.adi: " + c.error);
    EXPECT_EQ(dir.Contents("log.adi"), c.exists ? "old bytes" : "<none>");
    std::vector<std::string> names;
    ASSERT_TRUE(files.ListFiles(dir.path(), names));
    EXPECT_EQ(names.size(), c.exists ? 1u : 0u);  // no temporary left
  }
}

}  // namespace
}  // namespace korva
