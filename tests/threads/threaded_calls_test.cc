// SPDX-License-Identifier: MIT
// Hosts call the library from several threads. Every export takes its turn
// on the library-wide state, the open data files and the process's current
// directory, so that calls made at the same time give the results of the
// same calls made one after another. These tests run lookups in many
// threads while other threads switch the data directory between two lists
// and a directory without one, and check every answer against the answers
// the same calls give one at a time. Lists of the handle interface take no
// turns: each thread has lists of its own, used beside the exports.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/korva_list.h"
#include "tests/support/hand_packed_overlay.h"
#include "tests/support/library_binding.h"

namespace {

namespace fs = std::filesystem;
using korva::testing::Korva;

const int kCharBase = 32;

// A header block holding `text` (at most 56 characters below 128); the
// characters the lowest bits would hold are NULs.
std::string HeaderBlock(std::string text) {
  text.resize(64, '\0');
  return korva::testing::SevenBitBlock(text);
}

// An index entry of sixteen characters (blank-padded); byte 13 is 0.
std::string Entry(const std::string& sixteen) {
  return korva::testing::SixBitBytes(korva::testing::ValuesOf(sixteen, 16, kCharBase), 12) +
         std::string(1, '\0');
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A list of inline entries (key, "=", route), sorted by the caller.
void WriteList(const fs::path& dir, int issue, const std::string& label,
               const std::vector<std::string>& entries) {
  fs::create_directories(dir);
  std::string issue_text = std::to_string(issue);
  WriteFile(dir / "KORMAN.REC",
            issue_text + "," + label + "\r\n0\r\n" + std::to_string(entries.size()) +
                "\r\n0\r\n0\r\n0\r\n; threaded calls fixture\r\n");
  std::string header = std::string("T") + '\0' + issue_text + '\0' +
                       std::string(12, '\0') + std::to_string(kCharBase) + '\0';
  std::string overlay = HeaderBlock(header);
  overlay.resize(247, '\0');
  for (const std::string& entry : entries) overlay += Entry(entry);
  WriteFile(dir / ("KV" + issue_text + ".OVL"), overlay);
}

struct Answer {
  std::int32_t result;
  std::string text;
  bool operator==(const Answer& o) const { return result == o.result && text == o.text; }
};

Answer LookUp(const std::string& call, bool full) {
  char buffer[4096] = "";
  std::int32_t result = full ? Korva().KvFindFull(call.c_str(), buffer)
                             : Korva().KvFindMgr(call.c_str(), buffer);
  return Answer{result, buffer};
}

class ThreadedCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("korva-threads-" + std::to_string(std::random_device{}()));
    WriteList(root_ / "alpha", 7, "ALPHA",
              {"DL1ABC=VIA DK2XY", "K1AB=K2XX - N2Y", "W1AW=H"});
    WriteList(root_ / "bravo", 8, "BRAVO",
              {"DL1ABC=VIA DL0XX", "G4XYZ=VIA G3ABC", "W1AW=VIA W1BB"});
    fs::create_directories(root_ / "empty");
    dirs_ = {(root_ / "alpha").string(), (root_ / "bravo").string(),
             (root_ / "empty").string()};
    calls_ = {"DL1ABC", "w1aw", " K1AB ", "G4XYZ", "N0CALL", "", "  "};

    // The answers of every call in every directory and mode, one at a time.
    for (std::size_t d = 0; d < dirs_.size(); ++d) {
      ASSERT_EQ(Korva().KvSetPath(dirs_[d].c_str()), d < 2 ? 1 : 0);
      for (const std::string& call : calls_)
        for (bool full : {false, true}) expected_[{call, full}].push_back(LookUp(call, full));
    }
    // A few of them spelled out, so that a library that answers nothing
    // well cannot pass by answering consistently.
    const Answer& brief = Expected(" K1AB ", false, 0);
    EXPECT_EQ(brief.result, -1);
    EXPECT_EQ(brief.text, "Korva QSL Manager List, Issue 7, ALPHA\r\nK2XX\r\n");
    const Answer& full = Expected(" K1AB ", true, 0);
    EXPECT_EQ(full.result, 2);
    EXPECT_EQ(full.text, "Korva QSL Manager List, Issue 7, ALPHA\r\nK2XX\r\nN2Y\r\n");
    EXPECT_EQ(Expected("G4XYZ", false, 1).text,
              "Korva QSL Manager List, Issue 8, BRAVO\r\nVIA G3ABC\r\n");
    EXPECT_EQ(Expected("w1aw", false, 2).result, 301);
    EXPECT_EQ(Expected("", false, 0).result, 303);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The answer of `call` in directory `dir`, one call at a time.
  const Answer& Expected(const std::string& call, bool full, std::size_t dir) {
    return expected_[{call, full}].at(dir);
  }

  // True when `got` is what the call gives in one of the directories.
  bool IsExpected(const std::string& call, bool full, const Answer& got) {
    for (const Answer& a : expected_[{call, full}])
      if (a == got) return true;
    return false;
  }

  fs::path root_;
  std::vector<std::string> dirs_;
  std::vector<std::string> calls_;
  std::map<std::pair<std::string, bool>, std::vector<Answer>> expected_;
};

TEST_F(ThreadedCallsTest, LookupsWhilePathChanges) {
  const int kLookupThreads = 12;
  const int kLookupsEach = 300;
  const int kSetterThreads = 2;
  const int kSetsEach = 150;

  // The directory KvFindPath reports, asked once on its own.
  char found_alone[300] = "untouched";
  const std::int32_t find_alone = Korva().KvFindPath(found_alone);

  std::atomic<int> wrong_answers{0}, wrong_sets{0}, wrong_finds{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  std::mutex report_lock;
  std::string first_wrong;

  for (int t = 0; t < kLookupThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kLookupsEach; ++i) {
        const std::string& call = calls_[(t + i) % calls_.size()];
        bool full = ((t + i / 7) % 2) == 1;
        Answer got = LookUp(call, full);
        if (!IsExpected(call, full, got)) {
          if (wrong_answers++ == 0) {
            std::lock_guard<std::mutex> hold(report_lock);
            first_wrong = "'" + call + "' (" + (full ? "full" : "brief") +
                          ") gave " + std::to_string(got.result) + ": " + got.text;
          }
        }
      }
    });
  }
  for (int t = 0; t < kSetterThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kSetsEach; ++i) {
        std::size_t d = static_cast<std::size_t>(t + i) % dirs_.size();
        if (Korva().KvSetPath(dirs_[d].c_str()) != (d < 2 ? 1 : 0)) ++wrong_sets;
      }
    });
  }
  threads.emplace_back([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 10; ++i) {
      char found[300] = "untouched";
      if (Korva().KvFindPath(found) != find_alone ||
          std::string(found) != std::string(found_alone))
        ++wrong_finds;
    }
  });
  threads.emplace_back([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 1000; ++i)
      if (Korva().LIBMAIN(nullptr, 2, nullptr) != 0) ++wrong_sets;
  });

  go = true;
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(wrong_answers, 0) << "first: " << first_wrong;
  EXPECT_EQ(wrong_sets, 0);
  EXPECT_EQ(wrong_finds, 0);
}

// Lookups alone, all in one directory: every answer is exactly the one a
// single thread gets.
TEST_F(ThreadedCallsTest, LookupsInOneDirectory) {
  ASSERT_EQ(Korva().KvSetPath(dirs_[0].c_str()), 1);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const std::string& call = calls_[(t * 3 + i) % calls_.size()];
        bool full = (i % 3) == 0;
        if (!(LookUp(call, full) == Expected(call, full, 0))) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

// Answers through a list, into a buffer of the answer's own size when the
// first one is too small.
Answer ListLookUp(korva_list* list, const std::string& call, bool full) {
  char buffer[64];
  std::size_t length = 0;
  std::int32_t result = 0;
  const int mode = full ? KORVA_FULL : KORVA_BRIEF;
  int status = korva_lookup(list, call.c_str(), mode, buffer, sizeof buffer, &length,
                            &result);
  if (status == KORVA_TOOSMALL) {
    std::vector<char> larger(length + 1);
    status = korva_lookup(list, call.c_str(), mode, larger.data(), larger.size(),
                          &length, &result);
    return Answer{status == KORVA_OK ? result : -999, std::string(larger.data(), length)};
  }
  return Answer{status == KORVA_OK ? result : -999, std::string(buffer, length)};
}

// Many threads, each opening, using, reopening and closing lists of its
// own in the two directories, while other threads call the exports: every
// list answer is exactly the one-at-a-time answer of its directory, and
// the exports' answers stay those of one of the directories.
TEST_F(ThreadedCallsTest, ListsInManyThreadsBesideTheExports) {
  const int kListThreads = 10;
  const int kRoundsEach = 12;
  std::atomic<int> wrong_list{0}, wrong_exports{0}, failed_opens{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kListThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int round = 0; round < kRoundsEach; ++round) {
        const std::size_t d = static_cast<std::size_t>(t + round) % 2;
        korva_list* list = nullptr;
        if (korva_open(dirs_[d].c_str(), &list) != KORVA_OK) {
          ++failed_opens;
          continue;
        }
        for (int i = 0; i < 40; ++i) {
          if (i == 20 && korva_reopen(list) != KORVA_OK) ++failed_opens;
          const std::string& call = calls_[(t + i) % calls_.size()];
          const bool full = (i % 3) == 1;
          if (!(ListLookUp(list, call, full) == Expected(call, full, d))) ++wrong_list;
        }
        korva_close(list);
      }
    });
  }
  // On Windows the exports open the data files without sharing, so a list
  // being opened at that moment is refused (and the export refused while
  // the list opens); the two are run side by side only where opens do not
  // exclude one another.
#if !defined(_WIN32)
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 150; ++i) {
        if (i % 10 == 0) Korva().KvSetPath(dirs_[static_cast<std::size_t>(t + i) % 2].c_str());
        const std::string& call = calls_[(t + i) % calls_.size()];
        const bool full = (i % 2) == 0;
        if (!IsExpected(call, full, LookUp(call, full))) ++wrong_exports;
      }
    });
  }
#endif
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong_list, 0);
  EXPECT_EQ(wrong_exports, 0);
  EXPECT_EQ(failed_opens, 0);
}

}  // namespace
