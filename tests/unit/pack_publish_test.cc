// SPDX-License-Identifier: MIT
// Publishing into a directory that lookups read: a pack stopped after each
// of its file steps in turn leaves a pair that answers as before or as
// after, and the next pack cleans up; the same issue with other content is
// refused unless asked for; two packs take turns on the lock file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pack/publisher.h"
#include "pack/packer.h"
#include "platform/platform.h"
#include "platform/file_system.h"
#include "tests/support/library_binding.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using pack::PublishOptions;
using pack::PublishResult;

// A list of `count` callsigns QA0..., each with a route that names the
// list, so that an answer from the wrong pair cannot pass for a right one.
std::string List(int issue, const std::string& label, int count, const std::string& word) {
  std::string text = "issue: " + std::to_string(issue) + "\nlabel: " + label + "\n";
  for (int i = 0; i < count; ++i) {
    const std::string call = "QA" + std::to_string(i);
    text += call + " " + word + std::to_string(i) + "\n";
    if (i % 3 == 0) text += call + " @ NOT" + word.substr(0, 2) + std::to_string(i) + "\n";
    if (i % 5 == 0) text += call + " " + word + " via the bureau of list " + word + "\n";
  }
  return text;
}

const char* const kCalls[] = {"QA0", "QA1", "QA15", "QA149", "QA150", "QA299", "QA599"};

class PackPublish : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_current_ = fs::current_path();
    // A random part keeps two test runs on one machine (two checkouts, say)
    // out of each other's folders.
    base_ = fs::temp_directory_path() /
            ("korva-publish-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(std::random_device{}()));
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  void TearDown() override {
    // Lookups make the data directory current; Windows removes no
    // directory that is some process's current one.
    fs::current_path(saved_current_);
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  PublishResult Pack(const std::string& text, const fs::path& dir,
                     const PublishOptions& options, std::vector<std::string>& errors) {
    pack::PackOptions pack_options;
    pack_options.publish = options;
    pack::PackOutcome outcome;
    pack::PackRouteListText(text, "list.txt", dir.string(), pack_options, outcome, errors);
    return outcome.published;
  }
  void PackOrFail(const std::string& text, const fs::path& dir) {
    std::vector<std::string> errors;
    PublishOptions options;
    options.grace_milliseconds = 0;
    ASSERT_EQ(Pack(text, dir, options, errors), PublishResult::kWritten)
        << (errors.empty() ? "" : errors[0]);
  }

  // The full answers of kCalls in `dir`, result codes included.
  std::vector<std::string> Answers(const fs::path& dir) {
    const LibraryBinding& korva = testing::Korva();
    std::vector<std::string> answers;
    korva.KvSetPath(dir.string().c_str());
    std::vector<char> buffer(1 << 16, '\0');
    for (const char* call : kCalls) {
      std::int32_t result = korva.KvFindFull(call, buffer.data());
      answers.push_back(std::to_string(result) + ":" + buffer.data());
    }
    fs::current_path(saved_current_);
    return answers;
  }

  static std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }
  static std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : Files(dir)) names.insert(entry.first);
    return names;
  }

  fs::path saved_current_, base_;
};

struct SwitchCase {
  const char* name;
  std::string before, after;  // route lists
  bool replace_same_issue;
  std::set<std::string> files_after;
  // The one step after which a same-issue replacement leaves a new overlay
  // under the old catalogue (its stated risk), until the next pack.
  const char* mixed_after;
};

TEST_F(PackPublish, StoppedAfterEveryStepAnswersAsBeforeOrAfterAndTheNextPackCleansUp) {
  const std::string a = List(7, "list A", 300, "ALPHA");
  const SwitchCase cases[] = {
      {"new issue", a, List(8, "list B", 600, "BRAVO"), false, {"KORMAN.PUB", "KORMAN.REC", "KV8.OVL"}, ""},
      {"label only", a, List(7, "list A, corrected", 300, "ALPHA"), false,
       {"KORMAN.PUB", "KORMAN.REC", "KV7.OVL"}, ""},
      {"same issue, replaced on request", a, List(7, "list B", 600, "BRAVO"), true,
       {"KORMAN.PUB", "KORMAN.REC", "KV7.OVL"}, "overlay in place"},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path before_ref = base_ / "before", after_ref = base_ / "after";
    fs::remove_all(before_ref);
    fs::remove_all(after_ref);
    PackOrFail(c.before, before_ref);
    PackOrFail(c.after, after_ref);
    const std::vector<std::string> before = Answers(before_ref), after = Answers(after_ref);
    ASSERT_NE(before, after);

    std::vector<std::string> steps;
    for (std::size_t stop = 0;; ++stop) {
      const fs::path dir = base_ / ("stop" + std::to_string(stop));
      PackOrFail(c.before, dir);
      PublishOptions options;
      options.grace_milliseconds = 0;
      options.replace_same_issue = c.replace_same_issue;
      std::size_t seen = 0;
      std::string stopped_at;
      options.stop_after = [&](const std::string& step) {
        if (seen++ != stop) return false;
        stopped_at = step;
        return true;
      };
      std::vector<std::string> errors;
      PublishResult result = Pack(c.after, dir, options, errors);
      if (result == PublishResult::kWritten) {
        // Every step has been stopped after once.
        EXPECT_EQ(Answers(dir), after);
        EXPECT_EQ(Names(dir), c.files_after);
        break;
      }
      ASSERT_EQ(result, PublishResult::kStopped) << (errors.empty() ? "" : errors[0]);
      steps.push_back(stopped_at);
      SCOPED_TRACE("stopped after " + stopped_at);
      const std::vector<std::string> answers = Answers(dir);
      if (stopped_at != c.mixed_after) {
        EXPECT_TRUE(answers == before || answers == after) << answers[0];
      }
      for (const auto& file : Files(dir))
        EXPECT_FALSE(file.second.empty()) << file.first << " is empty";

      // The next pack finishes the job and leaves nothing behind.
      errors.clear();
      PublishOptions next;
      next.grace_milliseconds = 0;
      next.replace_same_issue = c.replace_same_issue;
      result = Pack(c.after, dir, next, errors);
      EXPECT_TRUE(result == PublishResult::kWritten || result == PublishResult::kUnchanged)
          << (errors.empty() ? "" : errors[0]);
      EXPECT_EQ(Answers(dir), after);
      EXPECT_EQ(Names(dir), c.files_after);
    }
    EXPECT_GE(steps.size(), 3u);
  }
}

TEST_F(PackPublish, SameIssueWithOtherContentIsRefusedAndNothingChanges) {
  const fs::path dir = base_ / "data";
  PackOrFail(List(7, "list A", 50, "ALPHA"), dir);
  const auto files = Files(dir);
  std::vector<std::string> errors;
  PublishOptions options;
  EXPECT_EQ(Pack(List(7, "list A", 50, "BRAVO"), dir, options, errors), PublishResult::kFailed);
  ASSERT_EQ(errors.size(), 1u);
  for (const char* part : {"KV7.OVL", "issue 7 is already in", "new issue number (issue: 8)",
                           "--replace-same-issue", "nothing written"})
    EXPECT_NE(errors[0].find(part), std::string::npos) << part << " in " << errors[0];
  EXPECT_EQ(Files(dir), files);

  // The very same list writes nothing at all.
  errors.clear();
  EXPECT_EQ(Pack(List(7, "list A", 50, "ALPHA"), dir, options, errors),
            PublishResult::kUnchanged);
  EXPECT_EQ(Files(dir), files);
}

TEST_F(PackPublish, LeftoversOfKilledPacksAndOrphanedOverlaysAreRemoved) {
  const fs::path dir = base_ / "data";
  PackOrFail(List(7, "list A", 20, "ALPHA"), dir);
  std::string overlay = Files(dir)["KV7.OVL"];
  auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  put("KV7.OVL.korva-0123456789ab.tmp", "half");
  put("KORMAN.REC.korva-0123456789ab.tmp", "half");
  put("KV7.OVL.korva-0fedcba98765.new", overlay);  // an earlier packer's
  put("KV5.OVL", "");                              // made empty by a lookup
  put("KV6.OVL", overlay);                         // ours, named by nothing
  put("KV4.OVL", "somebody else's file");          // not ours: kept
  std::vector<std::string> notes, errors;
  PublishOptions options;
  options.grace_milliseconds = 0;
  options.note = [&](const std::string& note) { notes.push_back(note); };
  ASSERT_EQ(Pack(List(9, "list C", 20, "CHARLIE"), dir, options, errors),
            PublishResult::kWritten);
  EXPECT_EQ(Names(dir), (std::set<std::string>{"KORMAN.PUB", "KORMAN.REC", "KV9.OVL", "KV4.OVL"}));
  EXPECT_EQ(notes.size(), 5u) << notes[0];
}

TEST_F(PackPublish, ASameIssueReplacementCutShortIsPutBackByTheNextPack) {
  const fs::path dir = base_ / "data";
  const std::string a = List(7, "list A", 40, "ALPHA");
  PackOrFail(a, dir);
  const std::vector<std::string> before = Answers(dir);
  PublishOptions options;
  options.replace_same_issue = true;
  options.stop_after = [](const std::string& step) { return step == "overlay in place"; };
  std::vector<std::string> errors;
  ASSERT_EQ(Pack(List(7, "list B", 80, "BRAVO"), dir, options, errors), PublishResult::kStopped);
  // A new overlay under the old catalogue: the one state a same-issue
  // replacement cannot avoid. The next pack of any list puts the old
  // overlay back first; packing the old list then finds nothing to do.
  errors.clear();
  EXPECT_EQ(Pack(a, dir, PublishOptions(), errors), PublishResult::kUnchanged)
      << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(Answers(dir), before);
  EXPECT_EQ(Names(dir), (std::set<std::string>{"KORMAN.PUB", "KORMAN.REC", "KV7.OVL"}));
}

// A same-issue replacement stopped after each of its steps, then the next
// pack stopped after each step of its clean-up in turn: the directory
// answers as one list or the other whenever it is not in the replacement's
// own stated moment, and a third, plain pack of the old list either finds
// it in place or refuses because the new one is whole; no overlay is lost
// and no mixed pair outlives a clean-up.
TEST_F(PackPublish, EveryStepOfACleanUpCutShortLosesNoOverlay) {
  const std::string a = List(7, "list A", 60, "ALPHA"), b = List(7, "list B", 90, "BRAVO");
  const fs::path a_ref = base_ / "a", b_ref = base_ / "b";
  PackOrFail(a, a_ref);
  PackOrFail(b, b_ref);
  const std::vector<std::string> as_a = Answers(a_ref), as_b = Answers(b_ref);
  ASSERT_NE(as_a, as_b);
  auto stopping_at = [](std::size_t stop, std::string& at) {
    auto seen = std::make_shared<std::size_t>(0);
    return [stop, seen, &at](const std::string& step) {
      if ((*seen)++ != stop) return false;
      at = step;
      return true;
    };
  };
  std::set<std::string> clean_up_steps;
  for (std::size_t first = 1;; ++first) {
    const fs::path dir = base_ / ("r" + std::to_string(first));
    PackOrFail(a, dir);
    PublishOptions replace;
    replace.grace_milliseconds = 0;
    replace.replace_same_issue = true;
    std::string first_at;
    replace.stop_after = stopping_at(first, first_at);
    std::vector<std::string> errors;
    if (Pack(b, dir, replace, errors) != PublishResult::kStopped) break;
    const fs::path killed = base_ / "killed";
    fs::remove_all(killed);
    fs::copy(dir, killed);
    for (std::size_t second = 0;; ++second) {
      SCOPED_TRACE("replacement stopped after " + first_at + ", clean-up stop " +
                   std::to_string(second));
      fs::remove_all(dir);
      fs::copy(killed, dir);
      PublishOptions plain;
      plain.grace_milliseconds = 0;
      std::string second_at;
      plain.stop_after = stopping_at(second, second_at);
      errors.clear();
      const PublishResult result = Pack(a, dir, plain, errors);
      if (result == PublishResult::kStopped) {
        if (second_at != "lock taken") clean_up_steps.insert(second_at);
        const std::vector<std::string> answers = Answers(dir);
        if (first_at != "overlay in place" || second_at != "lock taken") {
          EXPECT_TRUE(answers == as_a || answers == as_b) << second_at << ": " << answers[0];
        }
      }
      errors.clear();
      const PublishResult third = Pack(a, dir, PublishOptions(), errors);
      if (third == PublishResult::kFailed) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("already in"), std::string::npos) << errors[0];
        EXPECT_EQ(Answers(dir), as_b);
      } else {
        EXPECT_EQ(Answers(dir), as_a) << (errors.empty() ? "" : errors[0]);
      }
      EXPECT_EQ(Names(dir), (std::set<std::string>{"KORMAN.PUB", "KORMAN.REC", "KV7.OVL"}));
      if (result != PublishResult::kStopped || second_at == "leftovers removed") break;
    }
  }
  EXPECT_TRUE(clean_up_steps.count("backup put back")) << "no clean-up put an overlay back";
}

// What packers before this one could leave: an overlay copy beside their
// new catalogue still waiting (put back), and an overlay copy alone whose
// catalogue is gone (kept and reported, never removed).
TEST_F(PackPublish, AnEarlierPackersOverlayCopyIsPutBackOrKept) {
  const std::string a = List(7, "list A", 40, "ALPHA"), b = List(7, "list B", 70, "BRAVO");
  const fs::path a_ref = base_ / "a";
  PackOrFail(a, a_ref);
  const std::vector<std::string> as_a = Answers(a_ref);
  auto files_a = Files(a_ref);
  const fs::path b_ref = base_ / "b";
  PackOrFail(b, b_ref);
  auto files_b = Files(b_ref);
  auto put = [](const fs::path& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  // The moment between the two renames, as an earlier packer left it.
  fs::path dir = base_ / "pending";
  PackOrFail(a, dir);
  put(dir, "KV7.OVL", files_b["KV7.OVL"]);
  put(dir, "KORMAN.REC.korva-0123456789ab.tmp", files_b["KORMAN.REC"]);
  put(dir, "KV7.OVL.korva-0123456789ab.bak", files_a["KV7.OVL"]);
  std::vector<std::string> errors;
  EXPECT_EQ(Pack(a, dir, PublishOptions(), errors), PublishResult::kUnchanged)
      << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(Answers(dir), as_a);
  EXPECT_EQ(Names(dir), (std::set<std::string>{"KORMAN.PUB", "KORMAN.REC", "KV7.OVL"}));

  // The copy alone: nothing tells where it belongs, so it stays.
  dir = base_ / "alone";
  PackOrFail(a, dir);
  put(dir, "KV7.OVL", files_b["KV7.OVL"]);
  put(dir, "KV7.OVL.korva-0123456789ab.bak", files_a["KV7.OVL"]);
  std::vector<std::string> notes;
  PublishOptions options;
  options.note = [&](const std::string& note) { notes.push_back(note); };
  errors.clear();
  Pack(a, dir, options, errors);
  EXPECT_EQ(Files(dir)["KV7.OVL.korva-0123456789ab.bak"], files_a["KV7.OVL"]);
  ASSERT_FALSE(notes.empty());
  EXPECT_NE(notes[0].find("kept KV7.OVL.korva-0123456789ab.bak"), std::string::npos) << notes[0];
}

// An overlay of the same size renamed over the one packed, its time set
// back to the packed one's: the next pack of the packed list must see
// that what is in place is not it, with this packer's record as with one
// of the earlier form (sizes and times only), which tells nothing.
TEST_F(PackPublish, AnOverlayRenamedInWithTheSameSizeAndTimeIsNoticed) {
  const std::string a = List(7, "list A", 40, "ALPHA");
  const std::string b = List(7, "list A", 40, "ALPHB");  // the same size
  for (const bool earlier_record : {false, true}) {
    SCOPED_TRACE(earlier_record ? "a record of the earlier form" : "this packer's record");
    const fs::path dir = base_ / "data", other = base_ / "other";
    fs::remove_all(dir);
    fs::remove_all(other);
    PackOrFail(a, dir);
    PackOrFail(b, other);
    const std::vector<std::string> as_a = Answers(dir);
    ASSERT_EQ(fs::file_size(dir / "KV7.OVL"), fs::file_size(other / "KV7.OVL"));
    if (earlier_record) {
      // Its first three lines: the title, the catalogue, the overlay.
      std::string record = Files(dir)["KORMAN.PUB"];
      std::size_t end = 0;
      for (int line = 0; line < 3; ++line) end = record.find('\n', end) + 1;
      ASSERT_GT(end, 0u);
      std::ofstream(dir / "KORMAN.PUB", std::ios::binary | std::ios::trunc) << record.substr(0, end);
    }
    const auto time = fs::last_write_time(dir / "KV7.OVL");
    fs::copy_file(other / "KV7.OVL", dir / "KV7.OVL.planted");
    fs::last_write_time(dir / "KV7.OVL.planted", time);
    fs::rename(dir / "KV7.OVL.planted", dir / "KV7.OVL");
    fs::last_write_time(dir / "KV7.OVL", time);
    ASSERT_NE(Answers(dir), as_a);
    std::vector<std::string> errors;
    PublishOptions options;
    options.replace_same_issue = true;
    EXPECT_EQ(Pack(a, dir, options, errors), PublishResult::kWritten)
        << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(Answers(dir), as_a);
  }
}

// A stray file where the packer reads: never read whole, refused or
// passed by with its name when it is not what it should be.
TEST_F(PackPublish, AStrayLargeFileIsNotReadWhole) {
  struct Case {
    const char* name;
    const char* file;
    bool refused;
    const char* message;
  };
  const Case cases[] = {
      {"catalogue", "KORMAN.REC", true, "KORMAN.REC: cannot be read"},
      {"record", "KORMAN.PUB", false, ""},
      {"overlay named by nothing", "KV5.OVL", false, ""},
      {"overlay the catalogue names", "KV7.OVL", true, "KV7.OVL: issue 7 is already in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = base_ / c.file;
    PackOrFail(List(7, "list A", 20, "ALPHA"), dir);
    {
      std::ofstream(dir / c.file, std::ios::binary | std::ios::trunc) << "x";
    }
    fs::resize_file(dir / c.file, std::uintmax_t(3) << 30);  // sparse where it can be
    std::vector<std::string> errors;
    const PublishResult result = Pack(List(7, "list A", 20, "ALPHA"), dir, PublishOptions(), errors);
    if (c.refused) {
      EXPECT_EQ(result, PublishResult::kFailed);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    } else {
      EXPECT_NE(result, PublishResult::kFailed) << (errors.empty() ? "" : errors[0]);
    }
    fs::remove_all(dir);
  }
}

// A link or a user's file planted at the lock's name is neither followed
// nor removed.
TEST_F(PackPublish, ALinkOrAFileAtTheLockIsRefusedAndKept) {
  const fs::path dir = base_ / "data";
  PackOrFail(List(7, "list A", 20, "ALPHA"), dir);
  const fs::path users = base_ / "users-file.txt";
  std::ofstream(users, std::ios::binary) << "a user's text";
  struct Case {
    const char* name;
    bool link;
  };
  for (const Case& c : {Case{"a user's file", false}, Case{"a link to a user's file", true}}) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / pack::kPackLockName);
    std::error_code ec;
    if (c.link) {
      fs::create_symlink(users, dir / pack::kPackLockName, ec);
      if (ec) continue;  // a system without links for this user
    } else {
      std::ofstream(dir / pack::kPackLockName, std::ios::binary) << "notes";
    }
    std::vector<std::string> errors;
    EXPECT_EQ(Pack(List(8, "list B", 20, "BRAVO"), dir, PublishOptions(), errors),
              PublishResult::kFailed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("KORMAN.LCK"), std::string::npos) << errors[0];
    EXPECT_TRUE(fs::exists(users));
    std::ifstream in(users, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a user's text");
  }
  fs::remove(dir / pack::kPackLockName);
  PackOrFail(List(8, "list B", 20, "BRAVO"), dir);
}

TEST_F(PackPublish, ASecondPackWaitsForTheLockAndGivesUpWithAReason) {
  const fs::path dir = base_ / "data";
  PackOrFail(List(7, "list A", 20, "ALPHA"), dir);
  const auto files = Files(dir);
  const std::string lock_path = (dir / pack::kPackLockName).string();
  FileLock lock = kNoLock;
  std::string reason;
  ASSERT_EQ(korva::Files().TryLockFile(lock_path, lock, reason), FileResult::kDone) << reason;

  PublishOptions options;
  options.lock_wait_milliseconds = 200;
  std::vector<std::string> notes, errors;
  options.note = [&](const std::string& note) { notes.push_back(note); };
  EXPECT_EQ(Pack(List(8, "list B", 20, "BRAVO"), dir, options, errors), PublishResult::kFailed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("another korva pack is writing into this directory"),
            std::string::npos)
      << errors[0];
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("waiting for another korva pack"), std::string::npos);
  korva::Files().UnlockFile(lock_path, lock);
  EXPECT_EQ(Files(dir), files);

  errors.clear();
  EXPECT_EQ(Pack(List(8, "list B", 20, "BRAVO"), dir, options, errors), PublishResult::kWritten);
  EXPECT_EQ(Names(dir), (std::set<std::string>{"KORMAN.PUB", "KORMAN.REC", "KV8.OVL"}));
}

TEST_F(PackPublish, AFileALookupHoldsIsTriedAgainThenEverythingIsPutBack) {
  // A lookup holds the catalogue open without sharing. Under Windows the
  // rename over it is refused for as long as it is held: the pack tries
  // again for its busy time and then leaves the directory as it was; a
  // lookup that lets go in time lets the pack finish. POSIX renames do not
  // wait for readers.
  const fs::path dir = base_ / "data";
  PackOrFail(List(7, "list A", 20, "ALPHA"), dir);
  const auto files = Files(dir);
  const std::string catalogue = (dir / "KORMAN.REC").string();
  FileHandle held = Os().OpenExistingExclusive(catalogue);
  ASSERT_NE(held, kNoFile);
  PublishOptions options;
  options.grace_milliseconds = 0;
  options.busy_milliseconds = 200;
  std::vector<std::string> errors;
  const PublishResult result = Pack(List(8, "list B", 20, "BRAVO"), dir, options, errors);
  Os().Close(held);
#ifdef _WIN32
  ASSERT_EQ(result, PublishResult::kFailed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("held open by another program"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("rolled back, nothing changed"), std::string::npos) << errors[0];
  EXPECT_EQ(Files(dir), files);

  held = Os().OpenExistingExclusive(catalogue);
  ASSERT_NE(held, kNoFile);
  std::thread lookup([&] {
    korva::Files().SleepMilliseconds(50);
    Os().Close(held);
  });
  options.busy_milliseconds = 5000;
  errors.clear();
  EXPECT_EQ(Pack(List(8, "list B", 20, "BRAVO"), dir, options, errors), PublishResult::kWritten)
      << (errors.empty() ? "" : errors[0]);
  lookup.join();
#else
  EXPECT_EQ(result, PublishResult::kWritten) << (errors.empty() ? "" : errors[0]);
#endif
  EXPECT_EQ(Names(dir), (std::set<std::string>{"KORMAN.PUB", "KORMAN.REC", "KV8.OVL"}));
}

}  // namespace
}  // namespace korva
