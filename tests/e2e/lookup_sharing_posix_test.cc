// SPDX-License-Identifier: MIT
// Lookups through the native shared library while someone else holds a
// data file, and with the overlay missing in a folder without write bits.
//
// POSIX has no share modes; the backend takes an exclusive flock for every
// open "without sharing". So a file locked by another process, or by
// another descriptor of the host, with either kind of lock, keeps a lookup
// out as a holder does on Windows: the catalogue then counts as absent
// (KvSetPath 0, lookup 301) and the overlay as missing or corrupt (302).
// Once the lock goes, the same calls work again. Holders in another
// process are forked children that signal through a pipe when they hold
// the lock and keep it until the pipe from the test closes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/library_binding.h"
#include "tests/support/hand_packed_overlay.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::Korva;

const char kTitle[] = "Korva QSL Manager List, Issue 7, Summer 2025\r\n";

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

enum class Holder { kOtherProcess, kSecondDescriptor };

// A flock on one file for the life of the object.
class Hold {
 public:
  Hold(Holder holder, const std::string& file, int lock)
      : holder_(holder), file_(file), lock_(lock) {}
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold() { Release(); }

  ::testing::AssertionResult Start() {
    if (holder_ == Holder::kSecondDescriptor) {
      fd_ = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0 || flock(fd_, lock_ | LOCK_NB) != 0)
        return ::testing::AssertionFailure() << "could not lock " << file_;
      return ::testing::AssertionSuccess();
    }
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
      return ::testing::AssertionFailure() << "no pipes";
    child_ = fork();
    if (child_ < 0) return ::testing::AssertionFailure() << "fork failed";
    if (child_ == 0) {
      // Only async-signal-safe calls here: the child of a test program.
      close(ready[0]);
      close(release[1]);
      const int fd = open(file_.c_str(), O_RDONLY);
      if (fd < 0 || flock(fd, lock_ | LOCK_NB) != 0) _exit(3);
      char signal = 'h';
      if (write(ready[1], &signal, 1) != 1) _exit(4);
      // Returns at the end of the pipe: the test closed its side.
      while (read(release[0], &signal, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char signal = 0;
    const ssize_t got = read(ready[0], &signal, 1);
    close(ready[0]);
    // 0: the child ended without signalling, so it holds nothing.
    if (got != 1) return ::testing::AssertionFailure() << "the holder did not lock " << file_;
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (child_ <= 0) return ::testing::AssertionSuccess();
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return ::testing::AssertionFailure() << "the holder ended with status " << status;
    return ::testing::AssertionSuccess();
  }

 private:
  Holder holder_;
  std::string file_;
  int lock_;
  int fd_ = -1;
  int release_ = -1;
  pid_t child_ = -1;
};

struct Answer {
  std::int32_t result;
  std::string text;
};

Answer Look(const char* callsign) {
  std::vector<char> buffer(4096, '\0');
  Answer a;
  a.result = Korva().KvFindMgr(callsign, buffer.data());
  a.text = buffer.data();
  return a;
}

class LookupSharingPosix : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_current_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "korva-sharing-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    dir_ = pattern;
    const testing::HandOverlay overlay = testing::BuildOverlay("7", {"AB1=H"});
    catalogue_bytes_ = testing::CatalogueBytes("7", "Summer 2025", overlay);
    overlay_bytes_ = overlay.bytes;
    WriteWhole(dir_ / "KORMAN.REC", catalogue_bytes_);
    WriteWhole(dir_ / "KV7.OVL", overlay_bytes_);
  }
  void TearDown() override {
    fs::current_path(saved_current_);
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  std::string Dir() const { return dir_.string(); }

  fs::path saved_current_;
  fs::path dir_;
  std::string catalogue_bytes_;
  std::string overlay_bytes_;
};

TEST_F(LookupSharingPosix, LockedFileIsNotUsableUntilReleased) {
  const struct {
    const char* what;
    const char* file;
    Holder holder;
    int lock;
    std::int32_t set_path;
    std::int32_t result;
    std::string answer;  // after the data directory
  } kCases[] = {
      {"overlay, other process, exclusive", "KV7.OVL", Holder::kOtherProcess, LOCK_EX, 1,
       302, "KV7.OVL missing or corrupt.\r\n"},
      {"catalogue, other process, exclusive", "KORMAN.REC", Holder::kOtherProcess, LOCK_EX,
       0, 301, "KORMAN.REC"},
      {"overlay, other process, shared", "KV7.OVL", Holder::kOtherProcess, LOCK_SH, 1, 302,
       "KV7.OVL missing or corrupt.\r\n"},
      {"catalogue, other process, shared", "KORMAN.REC", Holder::kOtherProcess, LOCK_SH, 0,
       301, "KORMAN.REC"},
      {"overlay, second descriptor", "KV7.OVL", Holder::kSecondDescriptor, LOCK_EX, 1, 302,
       "KV7.OVL missing or corrupt.\r\n"},
      {"catalogue, second descriptor", "KORMAN.REC", Holder::kSecondDescriptor, LOCK_EX, 0,
       301, "KORMAN.REC"},
  };
  const std::string database_dir = Dir() + "\\";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    {
      Hold hold(c.holder, (dir_ / c.file).string(), c.lock);
      ASSERT_TRUE(hold.Start());
      EXPECT_EQ(Korva().KvSetPath(Dir().c_str()), c.set_path);
      const Answer a = Look("AB1");
      EXPECT_EQ(a.result, c.result);
      const std::string prefix =
          c.result == 301 ? "KORVA DATABASE NOT FOUND: " + database_dir : database_dir;
      EXPECT_EQ(a.text, prefix + c.answer);
      EXPECT_TRUE(hold.Release());
    }
    EXPECT_EQ(Korva().KvSetPath(Dir().c_str()), 1);
    const Answer after = Look("AB1");
    EXPECT_EQ(after.result, -1);
    EXPECT_EQ(after.text, std::string(kTitle) + "Home Call\r\n");
    EXPECT_EQ(ReadWhole(dir_ / "KORMAN.REC"), catalogue_bytes_);
    EXPECT_EQ(ReadWhole(dir_ / "KV7.OVL"), overlay_bytes_);
  }
}

// A missing overlay in a folder without write bits: 302 and nothing
// created. Root may create files there anyway, so the lookup runs in a
// child that first becomes the unprivileged user nobody when the test runs
// as root; the child reports the result through its exit status.
TEST_F(LookupSharingPosix, MissingOverlayInReadOnlyFolderIsNotCreated) {
  fs::remove(dir_ / "KV7.OVL");
  // nobody must reach the folder (mkdtemp made it for its owner alone).
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec |
                            fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const std::string dir = Dir();
  const std::string want = dir + "\\KV7.OVL missing or corrupt.\r\n";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    if (access(dir.c_str(), W_OK) == 0) _exit(11);  // would prove nothing
    if (Korva().KvSetPath(dir.c_str()) != 1) _exit(12);
    std::vector<char> buffer(4096, '\0');
    const std::int32_t result = Korva().KvFindMgr("AB1", buffer.data());
    if (result != 302) _exit(13);
    if (want != buffer.data()) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 10 || WEXITSTATUS(status) == 11)
    GTEST_SKIP() << "no unprivileged user to run the lookup as (status "
                 << WEXITSTATUS(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "12 KvSetPath, 13 result, 14 answer";
  EXPECT_FALSE(fs::exists(dir_ / "KV7.OVL"));
}

}  // namespace
}  // namespace korva
