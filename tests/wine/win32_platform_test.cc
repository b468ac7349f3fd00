// SPDX-License-Identifier: MIT
// What only the Win32 system-services backend does, against the real
// kernel32 (Wine's), on files made for the test in a fresh directory: share
// modes against other openers, file attributes, the file pointer, drives
// and the error mode. The contract
// both backends keep is unit/platform_contract_test.cc.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace korva {
namespace {

const Platform& Win32() { return NativePlatform(); }

class Win32Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    dir_ = std::string(temp) + "korva-win32-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           "\\";
    Wipe();
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
  }
  void TearDown() override { Wipe(); }

  // Removes the test directory and everything in it, protected files too.
  void Wipe() {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((dir_ + "*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = dir_ + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveDirectoryA(path.c_str());
        else
          DeleteFileA(path.c_str());
      } while (FindNextFileA(search, &entry));
      FindClose(search);
    }
    RemoveDirectoryA(dir_.c_str());
  }

  std::string Make(const std::string& name, const std::string& bytes,
                   DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    std::string path = dir_ + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    if (!bytes.empty())
      WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                nullptr);
    CloseHandle(h);
    if (attributes != FILE_ATTRIBUTE_NORMAL)
      SetFileAttributesA(path.c_str(), attributes);
    return path;
  }

  bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::string dir_;
};

// ReadNext reads on from where the last read, positioned or not, left the
// file pointer, and gives 0 at the end.
TEST_F(Win32Platform, ReadNextGoesOnFromTheLastRead) {
  const std::string path = Make("DATA.BIN", "abcdef");
  FileHandle file = Win32().OpenExistingExclusive(path);
  ASSERT_NE(file, kNoFile);
  char next[8] = {};
  Win32().ReadAt(file, 1, next, 2);
  EXPECT_EQ(Win32().ReadNext(file, next, sizeof next), 4u);
  EXPECT_EQ(std::string(next, 4), "cdef");
  EXPECT_EQ(Win32().ReadNext(file, next, sizeof next), 0u);
  Win32().Close(file);
}

TEST_F(Win32Platform, OpenExistingExclusiveIsRefusedWhenHeldAndHoldsOthersOut) {
  const std::string path = Make("KORMAN.REC", std::string(40, 'x'));
  // Held by anyone, with any sharing: refused.
  for (DWORD share : {0ul, static_cast<unsigned long>(FILE_SHARE_READ |
                                                      FILE_SHARE_WRITE)}) {
    SCOPED_TRACE(share);
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Win32().OpenExistingExclusive(path), kNoFile);
    CloseHandle(other);
  }
  // While we hold it, nobody else gets in, not even to read.
  FileHandle ours = Win32().OpenExistingExclusive(path);
  ASSERT_NE(ours, kNoFile);
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  Win32().Close(ours);

  // A directory does not open at all.
  ASSERT_TRUE(CreateDirectoryA((dir_ + "SUB").c_str(), nullptr));
  EXPECT_EQ(Win32().OpenExistingExclusive(dir_ + "SUB"), kNoFile);
}

// Hidden and system files are protected as read-only ones are; the archive
// bit protects nothing.
TEST_F(Win32Platform, DeleteUnprotectedKeepsHiddenAndSystemFiles) {
  const struct {
    const char* name;
    DWORD attributes;
    bool stays;
  } kCases[] = {
      {"PLAIN.REC", FILE_ATTRIBUTE_NORMAL, false},
      {"ARCHIVE.REC", FILE_ATTRIBUTE_ARCHIVE, false},
      {"RO.REC", FILE_ATTRIBUTE_READONLY, true},
      {"HIDDEN.REC", FILE_ATTRIBUTE_HIDDEN, true},
      {"SYSTEM.REC", FILE_ATTRIBUTE_SYSTEM, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = Make(c.name, "", c.attributes);
    Win32().DeleteUnprotected(path);
    EXPECT_EQ(Exists(path), c.stays);
  }
}

TEST_F(Win32Platform, PatternHasFileCountsHiddenSystemFiles) {
  Make("KORMAN.REC", "", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_TRUE(Win32().PatternHasFile(dir_ + "KORMAN.RE?"))
      << "an empty hidden system file counts";
}

TEST(Win32System, HostPathDrivesAndErrorMode) {
  const std::string path = Win32().HostExecutablePath();
  EXPECT_NE(path.find("korva_wine_tests.exe"), std::string::npos) << path;
  EXPECT_EQ(path.size(), std::strlen(path.c_str())) << "no NUL inside";

  EXPECT_EQ(Win32().LogicalDriveMask(), GetLogicalDrives());
  EXPECT_TRUE(Win32().LogicalDriveMask() & (1u << ('C' - 'A')));

  // Quiet: both dialog flags on, the earlier mode handed back; restoring
  // puts exactly that mode back.
  const UINT host_mode = SEM_NOGPFAULTERRORBOX;
  SetErrorMode(host_mode);
  const std::uint32_t previous = Win32().QuietErrorMode();
  EXPECT_EQ(previous, host_mode);
  const UINT quiet = SetErrorMode(host_mode);
  EXPECT_EQ(quiet & (SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX),
            static_cast<UINT>(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
  Win32().QuietErrorMode();
  Win32().RestoreErrorMode(previous);
  EXPECT_EQ(SetErrorMode(0), host_mode);
}

// A list lives beside the program or where KORVA_DIR says: no shared
// data directories on Windows.
TEST(Win32System, NoSharedDataDirectories) {
  EXPECT_FALSE(Win32().HasSharedDataDirectories());
}

}  // namespace
}  // namespace korva
