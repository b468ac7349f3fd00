// SPDX-License-Identifier: MIT
// Lookups through KORVA32.DLL while someone else holds a data file open.
//
// The library opens the catalogue and the overlay without sharing, so a
// file held open by anyone (another process, or the host through a handle
// of its own) cannot be opened by a lookup: the catalogue then counts as
// absent (KvSetPath 0, lookup 301) and the overlay as missing or corrupt
// (302). Once the holder lets go, the same calls work again, and the held
// files come out of it unchanged.
//
// The other process is share_holder.exe from this program's directory; it
// signals a named event once it holds the file and keeps it until told to
// release it, so the test never waits on a clock.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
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
// How long the holder may take to start and open its file.
const DWORD kHolderStartMs = 30000;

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

std::string ThisProgramsDirectory() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text(path, length);
  return text.substr(0, text.find_last_of('\\') + 1);
}

enum class Holder { kOtherProcess, kOwnHandle };

// One file held open for the life of the object: by share_holder.exe, or by
// a handle of this process. Release() lets go and says whether the holder
// did its part; the destructor releases what is still held.
class Hold {
 public:
  Hold(Holder holder, const std::string& file, bool share_read_write)
      : holder_(holder), file_(file), share_read_write_(share_read_write) {}
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold() { Release(); }

  ::testing::AssertionResult Start() {
    const DWORD share = share_read_write_ ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    if (holder_ == Holder::kOwnHandle) {
      handle_ = CreateFileA(file_.c_str(), GENERIC_READ, share, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ == INVALID_HANDLE_VALUE)
        return ::testing::AssertionFailure() << file_ << " did not open here";
      return ::testing::AssertionSuccess();
    }
    static int serial = 0;
    const std::string name = "korva_share_" + std::to_string(GetCurrentProcessId()) +
                             "_" + std::to_string(++serial);
    ready_ = CreateEventA(nullptr, TRUE, FALSE, (name + "_ready").c_str());
    release_ = CreateEventA(nullptr, TRUE, FALSE, (name + "_release").c_str());
    if (!ready_ || !release_) return ::testing::AssertionFailure() << "no events";
    std::string command = "\"" + ThisProgramsDirectory() + "share_holder.exe\" \"" +
                          file_ + "\" " + (share_read_write_ ? "rw" : "0") + " " +
                          name + "_ready " + name + "_release";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &started))
      return ::testing::AssertionFailure()
             << "CreateProcessA failed (error " << GetLastError() << "): " << command;
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    // Whichever comes first: the holder holds the file, or it ended
    // without holding it.
    HANDLE either[2] = {ready_, process_};
    const DWORD woke = WaitForMultipleObjects(2, either, FALSE, kHolderStartMs);
    if (woke == WAIT_OBJECT_0) return ::testing::AssertionSuccess();
    DWORD status = 0;
    GetExitCodeProcess(process_, &status);
    return ::testing::AssertionFailure()
           << "share_holder did not hold " << file_ << " (wait " << woke
           << ", exit status " << status << ")";
  }

  ::testing::AssertionResult Release() {
    ::testing::AssertionResult outcome = ::testing::AssertionSuccess();
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (release_) SetEvent(release_);
    if (process_) {
      DWORD status = 1;
      if (WaitForSingleObject(process_, kHolderStartMs) != WAIT_OBJECT_0) {
        TerminateProcess(process_, 9);
        outcome = ::testing::AssertionFailure() << "share_holder did not end";
      } else if (GetExitCodeProcess(process_, &status) && status != 0) {
        outcome = ::testing::AssertionFailure() << "share_holder exited with " << status;
      }
      CloseHandle(process_);
    }
    for (HANDLE* h : {&ready_, &release_}) {
      if (*h) CloseHandle(*h);
      *h = nullptr;
    }
    process_ = nullptr;
    return outcome;
  }

 private:
  Holder holder_;
  std::string file_;
  bool share_read_write_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  HANDLE ready_ = nullptr;
  HANDLE release_ = nullptr;
  HANDLE process_ = nullptr;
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

class LookupSharing : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_current_ = fs::current_path();
    dir_ = fs::absolute(saved_current_ / "lookup_sharing_data");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const testing::HandOverlay overlay = testing::BuildOverlay("7", {"AB1=H"});
    catalogue_bytes_ = testing::CatalogueBytes("7", "Summer 2025", overlay);
    overlay_bytes_ = overlay.bytes;
    WriteWhole(dir_ / "KORMAN.REC", catalogue_bytes_);
    WriteWhole(dir_ / "KV7.OVL", overlay_bytes_);
  }
  void TearDown() override {
    // A lookup made the data directory the current one, and Windows does
    // not remove a current directory.
    fs::current_path(saved_current_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Dir() const { return dir_.string(); }

  fs::path saved_current_;
  fs::path dir_;
  std::string catalogue_bytes_;
  std::string overlay_bytes_;
};

TEST_F(LookupSharing, HeldFileIsNotUsableUntilReleased) {
  const struct {
    const char* what;
    const char* file;
    Holder holder;
    bool share_read_write;  // the holder's own share mode
    std::int32_t set_path;
    std::int32_t result;
    std::string answer;  // after the data directory, or in full
  } kCases[] = {
      {"overlay, other process", "KV7.OVL", Holder::kOtherProcess, false, 1, 302,
       "KV7.OVL missing or corrupt.\r\n"},
      {"catalogue, other process", "KORMAN.REC", Holder::kOtherProcess, false, 0, 301,
       "KORMAN.REC"},
      // The library shares nothing, so a holder that shares everything
      // keeps it out all the same.
      {"overlay, other process sharing", "KV7.OVL", Holder::kOtherProcess, true, 1, 302,
       "KV7.OVL missing or corrupt.\r\n"},
      {"catalogue, other process sharing", "KORMAN.REC", Holder::kOtherProcess, true, 0,
       301, "KORMAN.REC"},
      {"overlay, the host's own handle", "KV7.OVL", Holder::kOwnHandle, false, 1, 302,
       "KV7.OVL missing or corrupt.\r\n"},
      {"catalogue, the host's own handle", "KORMAN.REC", Holder::kOwnHandle, false, 0,
       301, "KORMAN.REC"},
  };
  const std::string database_dir = Dir() + "\\";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string held = (dir_ / c.file).string();
    {
      Hold hold(c.holder, held, c.share_read_write);
      ASSERT_TRUE(hold.Start());
      EXPECT_EQ(Korva().KvSetPath(Dir().c_str()), c.set_path);
      const Answer a = Look("AB1");
      EXPECT_EQ(a.result, c.result);
      const std::string prefix =
          c.result == 301 ? "KORVA DATABASE NOT FOUND: " + database_dir : database_dir;
      EXPECT_EQ(a.text, prefix + c.answer);
      EXPECT_TRUE(hold.Release());
    }
    // Released: the same calls find the callsign.
    EXPECT_EQ(Korva().KvSetPath(Dir().c_str()), 1);
    const Answer after = Look("AB1");
    EXPECT_EQ(after.result, -1);
    EXPECT_EQ(after.text, std::string(kTitle) + "Home Call\r\n");
    EXPECT_EQ(ReadWhole(dir_ / "KORMAN.REC"), catalogue_bytes_);
    EXPECT_EQ(ReadWhole(dir_ / "KV7.OVL"), overlay_bytes_);
  }
}

// A held catalogue stops the lookup before the overlay: a missing overlay
// is then not created.
TEST_F(LookupSharing, HeldCatalogueLeavesAMissingOverlayAlone) {
  fs::remove(dir_ / "KV7.OVL");
  Hold hold(Holder::kOtherProcess, (dir_ / "KORMAN.REC").string(), false);
  ASSERT_TRUE(hold.Start());
  Korva().KvSetPath(Dir().c_str());
  EXPECT_EQ(Look("AB1").result, 301);
  EXPECT_TRUE(hold.Release());
  EXPECT_FALSE(fs::exists(dir_ / "KV7.OVL"));
}

}  // namespace
}  // namespace korva
