// SPDX-License-Identifier: MIT
// Hostile data directories on real files, through a list of the handle
// interface: sparse and truncated overlays, /dev/zero, FIFOs and
// directories under the data files' names, catalogue numbers at their
// limits, a huge catalogue. Every open must end promptly (the suite's
// timeout is the bound), every lookup write only inside the buffer it was
// given, and the heap stay flat whatever the files claim: a list maps its
// overlay and keeps only the catalogue's values and the header fields. Where
// the exports answer too, the two must agree.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/korva_list.h"
#include "tests/support/library_binding.h"
#include "tests/support/hand_packed_overlay.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::Korva;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

testing::HandOverlay GoodOverlay() {
  return testing::BuildOverlay(
      "7",
      {"DL1ABC=VIA DK2XY", "G4XYZ>" + testing::Digits(1), "K1ABC<" + testing::Digits(1),
       "W1AW=H"},
      {"VIA G3ABC"}, {"VIA K2XX"});
}

// The seven values with numbers of our choosing, padded past 40 bytes.
std::string Catalogue(std::int64_t header_last, std::int64_t entries, std::int64_t text_base,
                      std::int64_t short_base, std::int64_t header_base) {
  return "7\r\n\"TEST\"\r\n" + std::to_string(header_last) + "\r\n" +
         std::to_string(entries) + "\r\n" + std::to_string(text_base) + "\r\n" +
         std::to_string(short_base) + "\r\n" + std::to_string(header_base) + "\r\n" +
         std::string(40, ' ') + "\r\n";
}

const char* const kProbes[] = {"DL1ABC", "G4XYZ", "K1ABC", "W1AW", "A", "ZZZZZZ",
                               "                ", "0000000000000000", ""};

class ListHostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    dir_ = fs::absolute(saved_ / "list_hostile_data") /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::current_path(saved_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Opens the directory as a list and looks every probe up into a buffer
  // with guard bytes after it; the exports, when asked, must give the
  // same. Returns the open's status.
  int Run(const std::string& row, bool compare_with_exports) {
    SCOPED_TRACE(row);
    const std::size_t heap_before = HeapInUse();
    korva_list* list = nullptr;
    const int status = korva_open(dir_.string().c_str(), &list);
    if (status != KORVA_OK) {
      EXPECT_EQ(list, nullptr);
      EXPECT_LT(HeapInUse(), heap_before + (64 << 10)) << "a failed open kept memory";
      if (compare_with_exports) {
        Korva().KvSetPath(dir_.string().c_str());
        std::vector<char> buffer(1 << 16, '\0');
        const std::int32_t result = Korva().KvFindMgr("DL1ABC", buffer.data());
        EXPECT_EQ(result, status == KORVA_NOCATALOGUE ? 301 : 302);
      }
      return status;
    }
    std::size_t heap_most = HeapInUse();
    for (const char* call : kProbes) {
      for (int mode : {KORVA_BRIEF, KORVA_FULL}) {
        SCOPED_TRACE(std::string("callsign '") + call + "', mode " + std::to_string(mode));
        const std::size_t size = 2048;
        std::vector<char> buffer(size + 64, '\x5A');
        std::size_t length = 0;
        std::int32_t result = 0;
        const int looked =
            korva_lookup(list, call, mode, buffer.data(), size, &length, &result);
        EXPECT_TRUE(looked == KORVA_OK || looked == KORVA_TOOSMALL) << looked;
        EXPECT_EQ(std::string(buffer.begin() + size, buffer.end()),
                  std::string(64, '\x5A'))
            << "written past the buffer";
        if (looked == KORVA_OK) {
          EXPECT_EQ(buffer[length], '\0');
        }
        if (HeapInUse() > heap_most) heap_most = HeapInUse();
        if (compare_with_exports && looked == KORVA_OK) {
          Korva().KvSetPath(dir_.string().c_str());
          std::vector<char> exported(1 << 16, '\0');
          const std::int32_t want = mode == KORVA_FULL
                                        ? Korva().KvFindFull(call, exported.data())
                                        : Korva().KvFindMgr(call, exported.data());
          EXPECT_EQ(result, want);
          EXPECT_EQ(std::string(buffer.data()), std::string(exported.data()));
        }
      }
    }
    EXPECT_LT(heap_most, heap_before + (1 << 20)) << "the heap grew with the files";
    korva_close(list);
    EXPECT_LT(HeapInUse(), heap_before + (64 << 10)) << "close kept memory";
    return status;
  }

  fs::path Path(const char* name) { return dir_ / name; }

  fs::path saved_;
  fs::path dir_;
};

TEST_F(ListHostileFiles, SparseAndTruncatedOverlays) {
  const testing::HandOverlay good = GoodOverlay();
  WriteFile(Path("KORMAN.REC"), Catalogue(0, 300000000, good.text_base, good.short_base, 0));
  // Four entries, then holes to 5 GB: 300 million entries of zeros that
  // the catalogue claims and the search bisects.
  WriteFile(Path("KV7.OVL"), good.bytes);
  ASSERT_EQ(truncate(Path("KV7.OVL").c_str(), 5000000000LL), 0);
  EXPECT_EQ(Run("sparse overlay of 5 GB", true), KORVA_OK);

  for (std::size_t cut : {good.bytes.size() - 5, std::size_t{300}, std::size_t{100}}) {
    WriteFile(Path("KORMAN.REC"), Catalogue(0, 4, good.text_base, good.short_base, 0));
    WriteFile(Path("KV7.OVL"), good.bytes.substr(0, cut));
    Run("overlay cut to " + std::to_string(cut) + " bytes", true);
  }
}

TEST_F(ListHostileFiles, SpecialFilesUnderTheDataFilesNames) {
  const testing::HandOverlay good = GoodOverlay();
  const std::string catalogue = testing::CatalogueBytes("7", "TEST", good);
  struct Row {
    const char* name;
    const char* special;  // which file is special
    const char* kind;     // "zero", "fifo" or "dir"
    int status;
  };
  const Row rows[] = {
      {"/dev/zero as the overlay", "KV7.OVL", "zero", KORVA_BADOVERLAY},
      {"a FIFO as the overlay", "KV7.OVL", "fifo", KORVA_BADOVERLAY},
      {"a directory as the overlay", "KV7.OVL", "dir", KORVA_BADOVERLAY},
      {"/dev/zero as the catalogue", "KORMAN.REC", "zero", KORVA_NOCATALOGUE},
      {"a FIFO as the catalogue", "KORMAN.REC", "fifo", KORVA_NOCATALOGUE},
      {"a directory as the catalogue", "KORMAN.REC", "dir", KORVA_NOCATALOGUE},
  };
  for (const Row& row : rows) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteFile(Path("KORMAN.REC"), catalogue);
    WriteFile(Path("KV7.OVL"), good.bytes);
    fs::remove(Path(row.special));
    const std::string kind = row.kind;
    if (kind == "zero") fs::create_symlink("/dev/zero", Path(row.special));
    if (kind == "fifo") {
      ASSERT_EQ(mkfifo(Path(row.special).c_str(), 0644), 0);
    }
    if (kind == "dir") fs::create_directory(Path(row.special));
    // The exports would create nothing here either, but a FIFO or a
    // directory under the overlay's name makes their open for writing
    // block or fail in ways of their own: only the list is asked.
    EXPECT_EQ(Run(row.name, false), row.status);
  }
}

TEST_F(ListHostileFiles, CatalogueNumbersAtTheirLimits) {
  const testing::HandOverlay good = GoodOverlay();
  WriteFile(Path("KV7.OVL"), good.bytes);
  const std::int64_t tb = good.text_base, sb = good.short_base;
  // Blocks before the start of the file make the exports reuse an earlier
  // lookup's bytes (a list reads them as a fresh library does), so those
  // rows are not compared with the exports here; the unit tests compare
  // them with a freshly loaded library.
  const struct {
    const char* name;
    std::int64_t values[5];
    bool compare;
  } rows[] = {
      {"EntryCount INT_MAX - 18", {0, INT_MAX - 18, tb, sb, 0}, true},
      {"EntryCount INT_MAX", {0, INT_MAX, tb, sb, 0}, true},
      {"EntryCount INT_MIN", {0, INT_MIN, tb, sb, 0}, true},
      {"HeaderLast INT_MAX", {INT_MAX, 4, tb, sb, 0}, true},
      {"HeaderLast INT_MAX from INT_MIN", {INT_MAX, 4, tb, sb, INT_MIN}, true},
      {"HeaderBase INT_MAX", {0, 4, tb, sb, INT_MAX}, true},
      {"bases INT_MIN", {0, 4, INT_MIN, INT_MIN, 0}, false},
      {"bases INT_MAX", {0, 4, INT_MAX, INT_MAX, 0}, true},
      {"every number INT_MAX", {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, true},
  };
  for (const auto& row : rows) {
    WriteFile(Path("KORMAN.REC"), Catalogue(row.values[0], row.values[1], row.values[2],
                                            row.values[3], row.values[4]));
    Run(row.name, row.compare);
  }
}

// A KORMAN.REC of more than a mebibyte is no catalogue: a list refuses it
// rather than hold a label of that size and put it into every answer.
TEST_F(ListHostileFiles, AHugeCatalogueIsRefused) {
  const testing::HandOverlay good = GoodOverlay();
  WriteFile(Path("KV7.OVL"), good.bytes);
  WriteFile(Path("KORMAN.REC"), "7\r\n");
  ASSERT_EQ(truncate(Path("KORMAN.REC").c_str(), 8000000000LL), 0);
  EXPECT_EQ(Run("a sparse catalogue of 8 GB", false), KORVA_NOCATALOGUE);
  WriteFile(Path("KORMAN.REC"), "7\r\n\"" + std::string((1 << 20) + 1, 'L') + "\"\r\n");
  EXPECT_EQ(Run("a label of a mebibyte", false), KORVA_NOCATALOGUE);
  WriteFile(Path("KORMAN.REC"), testing::CatalogueBytes("7", std::string(60000, 'L'), good));
  EXPECT_EQ(Run("a label of 60,000 bytes", true), KORVA_OK);
}

// In a child whose descriptors are all taken (RLIMIT_NOFILE lowered to
// what it has open, then filled): the status of korva_open with `free`
// descriptors given back, or -1 when the child could not be set up.
int OpenStatusWithDescriptors(const std::string& directory, int free) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(100);
    limit.rlim_cur = 64;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(101);
    std::vector<int> taken;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) taken.push_back(fd);
    for (int i = 0; i < free && !taken.empty(); ++i) {
      close(taken.back());
      taken.pop_back();
    }
    korva_list* list = nullptr;
    const int status = korva_open(directory.c_str(), &list);
    korva_close(list);
    _exit(status);
  }
  int wait_status = 0;
  if (waitpid(child, &wait_status, 0) != child || !WIFEXITED(wait_status)) return -1;
  return WEXITSTATUS(wait_status);
}

// With no descriptor left, korva_open says so rather than that the
// catalogue is missing; one descriptor is all a list needs at a time.
TEST_F(ListHostileFiles, NoDescriptorLeftIsReportedAsSuch) {
  const testing::HandOverlay good = GoodOverlay();
  WriteFile(Path("KV7.OVL"), good.bytes);
  WriteFile(Path("KORMAN.REC"), testing::CatalogueBytes("7", "TEST", good));
  const struct {
    const char* what;
    std::string directory;
    int free;
    int want;
  } kCases[] = {
      {"no descriptor left", dir_.string(), 0, KORVA_NOFILES},
      {"one descriptor left", dir_.string(), 1, KORVA_OK},
      {"no descriptor left, no catalogue there", (dir_ / "none").string(), 0, KORVA_NOFILES},
      {"one descriptor left, no catalogue there", (dir_ / "none").string(), 1,
       KORVA_NOCATALOGUE},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OpenStatusWithDescriptors(c.directory, c.free), c.want);
  }
  EXPECT_STREQ(korva_errstr(KORVA_NOFILES),
               "the system would open no more files (no file handle or descriptor left)");
}

}  // namespace
}  // namespace korva
