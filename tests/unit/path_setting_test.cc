// SPDX-License-Identifier: MIT
// KvSetPath, DirectoryPart and HostProgramPath.
//
// The first tests run the path setting over the in-memory backend, where
// DatabaseDir and the exact name handed to the open can be seen. The last
// one runs the exports of the built library (the shared library natively,
// KORVA32.DLL under Wine) over real files, and reads DatabaseDir back from
// the 301 message of a lookup.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "api/library_instance.h"
#include "location/path_setting.h"
#include "platform/platform.h"
#include "tests/support/library_binding.h"
#include "tests/support/memory_platform.h"

namespace korva {
namespace {

using testing::MemoryFileSystem;
using testing::MemoryPlatform;

const std::string k40Bytes(40, 'x');
const std::string k39Bytes(39, 'x');

TEST(SetDatabasePath, NormalFormAndUsabilityTest) {
  const std::string long_dir = "C:\\" + std::string(243, 'D') + "\\";  // 247
  struct Case {
    const char* argument;  // nullptr: a null pointer
    std::string want_dir;
    std::string file;  // a catalogue placed here ("" for none)
    std::string bytes;
    bool locked;
    std::int32_t want;
  };
  const Case kCases[] = {
      {"C:\\HAM", "C:\\HAM\\", "C:\\HAM\\KORMAN.REC", k40Bytes, false, 1},
      {"  C:\\HAM\\  ", "C:\\HAM\\", "C:\\HAM\\KORMAN.REC", k40Bytes, false,
       1},
      // The root of drive C:, not its current directory.
      {"C:", "C:\\", "C:\\KORMAN.REC", k40Bytes, false, 1},
      // Only a backslash ends a directory: a slash stays and gets one.
      {"C:/HAM/", "C:/HAM/\\", "C:/HAM/\\KORMAN.REC", k40Bytes, false, 1},
      // TAB is not a blank.
      {"\t\t", "\t\t\\", "\t\t\\KORMAN.REC", k40Bytes, false, 1},
      {" \tC:\\HAM\t ", "\tC:\\HAM\t\\", "", "", false, 0},
      // Empty, null and blanks only: the bare name in the current
      // directory.
      {"", "", "KORMAN.REC", k40Bytes, false, 1},
      {nullptr, "", "KORMAN.REC", k40Bytes, false, 1},
      {"    ", "", "KORMAN.REC", k40Bytes, false, 1},
      {nullptr, "", "", "", false, 0},
      // Letters keep their case, relative stays relative.
      {"data\\Korva", "data\\Korva\\", "data\\Korva\\KORMAN.REC", k40Bytes,
       false, 1},
      // The size test: at least 40 bytes.
      {"C:\\HAM", "C:\\HAM\\", "C:\\HAM\\KORMAN.REC", k39Bytes, false, 0},
      {"C:\\HAM", "C:\\HAM\\", "C:\\HAM\\KORMAN.REC", "", false, 0},
      {"C:\\HAM", "C:\\HAM\\", "C:\\HAM\\KORMAN.REC",
       std::string(100000, 'x'), false, 1},
      // A directory that does not exist is kept all the same.
      {"C:\\MISSING", "C:\\MISSING\\", "", "", false, 0},
      // Held open without sharing by someone else.
      {"C:\\HAM", "C:\\HAM\\", "C:\\HAM\\KORMAN.REC", k40Bytes, true, 0},
      // A pattern character is refused by the open, whatever exists.
      {"\\\\?\\C:\\HAM", "\\\\?\\C:\\HAM\\", "\\\\?\\C:\\HAM\\KORMAN.REC",
       k40Bytes, false, 0},
      // A catalogue name of 257 bytes would reach the file system cut to
      // "...\KORMAN.R", some other file: it is not opened at all.
      {long_dir.c_str(), long_dir,
       FileSystemName(long_dir + "KORMAN.REC"), k40Bytes, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.argument ? "argument \"" + std::string(c.argument) + "\""
                            : std::string("null argument"));
    MemoryFileSystem fs;
    if (!c.file.empty()) fs.files[c.file] = c.bytes;
    if (c.locked) fs.locked.push_back(c.file);
    MemoryPlatform platform(fs);
    ResetLibraryState();
    EXPECT_EQ(SetDatabasePath(Library, c.argument), c.want);
    EXPECT_EQ(Library.DatabaseDir, c.want_dir);
    EXPECT_EQ(fs.open_files, 0) << "the catalogue was left open";
    // The test only opens: nothing is created, changed or deleted, and the
    // current directory is not touched.
    EXPECT_EQ(fs.files.size(), c.file.empty() ? 0u : 1u);
    EXPECT_TRUE(fs.deleted.empty());
    EXPECT_EQ(fs.current_dir, "");
  }
}

// A relative text is made absolute against the current directory of the
// moment, so that the catalogue the test opens is the one every later
// lookup opens, wherever they make current. Only such a text changes.
TEST(SetDatabasePath, RelativeTextBecomesAbsoluteAgainstTheCurrentDirectory) {
  const struct {
    const char* argument;
    std::string want_dir;
    bool asks;  // whether the backend is asked for the absolute form
  } kCases[] = {
      {"data", "C:\\WORK\\data\\", true},
      {"  data\\Korva\\ ", "C:\\WORK\\data\\Korva\\", true},
      {"..\\data", "C:\\WORK\\..\\data\\", true},
      {"\t", "C:\\WORK\\\t\\", true},
      {"data/", "C:\\WORK\\data/\\", true},
      // Empty: the host's directory at the next lookup, as before.
      {"", "", false},
      {"   ", "", false},
      {nullptr, "", false},
      // Rooted and drive texts exactly as before.
      {"C:", "C:\\", false},
      {"c:ham", "c:ham\\", false},
      {"C:\\HAM", "C:\\HAM\\", false},
      {"\\HAM", "\\HAM\\", false},
      {"/home/op/korva", "/home/op/korva\\", false},
      {"\\\\server\\share", "\\\\server\\share\\", false},
      // Something that looks like a drive but is not one.
      {"1:data", "C:\\WORK\\1:data\\", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument ? c.argument : "(null)");
    MemoryFileSystem fs;
    fs.current_dir = "C:\\WORK";
    fs.files[c.want_dir + "KORMAN.REC"] = k40Bytes;
    MemoryPlatform platform(fs);
    ResetLibraryState();
    EXPECT_EQ(SetDatabasePath(Library, c.argument), 1);
    EXPECT_EQ(Library.DatabaseDir, c.want_dir);
    EXPECT_EQ(fs.absolute_asked.size(), c.asks ? 1u : 0u);
    EXPECT_EQ(fs.current_dir, "C:\\WORK") << "the current directory changed";
  }
}

TEST(SetDatabasePath, RelativeTextStaysWhenTheSystemCannotTell) {
  MemoryFileSystem fs;  // no current directory
  fs.files["data\\KORMAN.REC"] = k40Bytes;
  MemoryPlatform platform(fs);
  ResetLibraryState();
  EXPECT_EQ(SetDatabasePath(Library, "data"), 1);
  EXPECT_EQ(Library.DatabaseDir, "data\\");
}

TEST(SetDatabasePath, SecondCallReplacesTheFirstEvenWhenUnusable) {
  MemoryFileSystem fs;
  fs.files["C:\\HAM\\KORMAN.REC"] = k40Bytes;
  MemoryPlatform platform(fs);
  ResetLibraryState();
  EXPECT_EQ(SetDatabasePath(Library, "C:\\HAM"), 1);
  EXPECT_EQ(SetDatabasePath(Library, "D:\\NONE"), 0);
  EXPECT_EQ(Library.DatabaseDir, "D:\\NONE\\");
  EXPECT_EQ(SetDatabasePath(Library, ""), 0);
  EXPECT_EQ(Library.DatabaseDir, "");
}

TEST(SetDatabasePath, ArgumentIsCopiedOnEntry) {
  MemoryFileSystem fs;
  MemoryPlatform platform(fs);
  ResetLibraryState();
  char argument[] = "C:\\HAM";
  SetDatabasePath(Library, argument);
  argument[0] = 'Z';
  EXPECT_EQ(Library.DatabaseDir, "C:\\HAM\\");
}

TEST(DirectoryPart, CutsAfterTheLastBackslash) {
  const struct {
    std::string path, want;
  } kCases[] = {
      {"C:\\HAM\\LOG\\LOGGER.EXE", "C:\\HAM\\LOG\\"},
      {"C:\\HAM\\", "C:\\HAM\\"},
      {"C:LOGGER.EXE", ""},
      {"", ""},
      {"/home/op/logger", ""},
      {"\\", "\\"},
      {"/home/op/korva\\korva", "/home/op/korva\\"},
      {"\\\\server\\share\\x.exe", "\\\\server\\share\\"},
      {std::string("C:\\A\0B\\C", 8), std::string("C:\\A\0B\\", 7)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryPart(c.path), c.want);
  }
}

TEST(HostProgramPath, IsTheSystemsTextCutAt260) {
  const struct {
    std::string reported, want;
  } kCases[] = {
      {"C:\\HAM\\LOG\\LOGGER.EXE", "C:\\HAM\\LOG\\LOGGER.EXE"},
      {"", ""},
      {std::string(300, 'a'), std::string(260, 'a')},
  };
  for (const auto& c : kCases) {
    MemoryFileSystem fs;
    fs.host_path = c.reported;
    MemoryPlatform platform(fs);
    EXPECT_EQ(HostProgramPath(), c.want);
  }
}

TEST(HostProgramPath, NamesThisTestProgramInADirectory) {
  // The real backend: the test program itself is the host.
  const std::string path = HostProgramPath();
  const std::string directory = DirectoryPart(path);
  ASSERT_FALSE(directory.empty()) << path;
  EXPECT_NE(path.find("korva_unit_tests"), std::string::npos) << path;
  EXPECT_EQ(directory.back(), '\\');
}

// ---- The built library over real files ----

class RealPathSetting : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // A lookup makes DatabaseDir the current directory; put it back, also
    // so that Windows lets the directory be removed.
    // (An earlier test's lookup may have left it in a directory that is
    // gone; then the temporary directory will do.)
    std::error_code error;
    cwd_ = fs::current_path(error);
    if (error) cwd_ = fs::temp_directory_path();
    dir_ = fs::temp_directory_path() /
           ("korva-path-setting-" + std::to_string(std::random_device{}()) +
            "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The library's name form: backslash as the separator. (A POSIX path
    // works as it is; the backend takes "\" and "/" alike.)
    dir_text_ = dir_.string();
  }
  void TearDown() override {
    std::filesystem::current_path(cwd_);
    std::filesystem::remove_all(dir_);
  }

  void WriteCatalogue(std::size_t size) {
    std::ofstream out(dir_ / "KORMAN.REC", std::ios::binary | std::ios::trunc);
    out << std::string(size, 'x');
  }
  std::string CatalogueName() const { return dir_text_ + "\\KORMAN.REC"; }

  // DatabaseDir as the library holds it, read from the 301 message of a
  // lookup. Only valid while the catalogue there is not usable.
  static std::string DatabaseDirSeenByLookup() {
    std::vector<char> answer(4096, '\0');
    std::int32_t result = testing::Korva().KvFindMgr("K1ABC", answer.data());
    std::string text = answer.data();
    const std::string prefix = "KORVA DATABASE NOT FOUND: ";
    const std::string suffix = "KORMAN.REC";
    if (result != 301 || text.compare(0, prefix.size(), prefix) != 0 ||
        text.size() < prefix.size() + suffix.size())
      return "<result " + std::to_string(result) + ": " + text + ">";
    return text.substr(prefix.size(),
                       text.size() - prefix.size() - suffix.size());
  }

  std::filesystem::path cwd_;
  std::filesystem::path dir_;
  std::string dir_text_;
};

TEST_F(RealPathSetting, CatalogueSizeOpenersAndBlanks) {
  const LibraryBinding& korva = testing::Korva();
  const std::string padded = "  " + dir_text_ + "  ";

  EXPECT_EQ(korva.KvSetPath(dir_text_.c_str()), 0) << "no catalogue yet";
  EXPECT_EQ(DatabaseDirSeenByLookup(), dir_text_ + "\\");

  WriteCatalogue(0);
  EXPECT_EQ(korva.KvSetPath(dir_text_.c_str()), 0) << "empty catalogue";
  WriteCatalogue(39);
  EXPECT_EQ(korva.KvSetPath(dir_text_.c_str()), 0) << "39 bytes";
  WriteCatalogue(40);
  EXPECT_EQ(korva.KvSetPath(dir_text_.c_str()), 1) << "40 bytes";
  EXPECT_EQ(korva.KvSetPath(padded.c_str()), 1) << "blanks around";
  EXPECT_EQ(korva.KvSetPath((dir_text_ + "\\").c_str()), 1)
      << "ending in a backslash";

  // Held open without sharing by another handle (this process's own
  // backend: CreateFileA with no sharing on Windows, an exclusive flock
  // natively): not usable while held, usable again once closed.
  FileHandle held = NativePlatform().OpenExistingExclusive(CatalogueName());
  ASSERT_NE(held, kNoFile);
  EXPECT_EQ(korva.KvSetPath(dir_text_.c_str()), 0) << "held by another";
  NativePlatform().Close(held);
  EXPECT_EQ(korva.KvSetPath(dir_text_.c_str()), 1) << "released";

  // A missing directory is kept, and the lookup reports it.
  const std::string missing = dir_text_ + "\\missing";
  EXPECT_EQ(korva.KvSetPath(missing.c_str()), 0);
  EXPECT_EQ(DatabaseDirSeenByLookup(), missing + "\\");

  // The test never created or changed a file.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
  EXPECT_EQ(std::filesystem::file_size(dir_ / "KORMAN.REC"), 40u);
}

// KvSetPath with a relative directory: its 1 holds for the lookups after
// it, although each lookup makes the data directory current first.
TEST_F(RealPathSetting, RelativeDirectoryStaysTrueForLaterLookups) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_ / "data");
  {
    std::ofstream out(dir_ / "data" / "KORMAN.REC", std::ios::binary);
    out << std::string(40, 'x');  // issue 0: the overlay KV0.OVL is missing
  }
  fs::current_path(dir_);
  const LibraryBinding& korva = testing::Korva();
  ASSERT_EQ(korva.KvSetPath("data"), 1);
  for (int lookup = 1; lookup <= 2; ++lookup) {
    SCOPED_TRACE(lookup);
    std::vector<char> answer(4096, '\0');
    // The catalogue is found (not 301); the overlay it names is missing.
    EXPECT_EQ(korva.KvFindMgr("K1ABC", answer.data()), 302) << answer.data();
    const std::string text = answer.data();
    const std::string overlay = "KV0.OVL missing or corrupt.\r\n";
    ASSERT_GE(text.size(), overlay.size()) << text;
    EXPECT_EQ(text.substr(text.size() - overlay.size()), overlay);
    // The directory in the message is absolute: the one made current.
    const std::string dir = text.substr(0, text.size() - overlay.size());
    EXPECT_TRUE(fs::path(dir.substr(0, dir.size() - 1)).is_absolute()) << dir;
    EXPECT_TRUE(fs::equivalent(fs::current_path(), dir_ / "data")) << dir;
  }
}

}  // namespace
}  // namespace korva
