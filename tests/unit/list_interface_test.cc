// SPDX-License-Identifier: MIT
// The handle interface over in-memory files: what a list opens and keeps,
// what it refuses, the sized buffer, snapshots and reopening, and that its
// answers are those of the exports' lookup driver on a freshly loaded
// library, whatever came before.
#include "api/korva_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/library_instance.h"
#include "lookup/lookup_driver.h"
#include "platform/held_file_retry.h"
#include "platform/platform.h"
#include "tests/support/memory_platform.h"
#include "tests/support/hand_packed_overlay.h"

namespace korva {
namespace {

using testing::MemoryFileSystem;
using testing::MemoryPlatform;

const char kDir[] = "C:\\LIST\\";
const char kCatalogue[] = "C:\\LIST\\KORMAN.REC";
const char kOverlay7[] = "C:\\LIST\\KV7.OVL";
const char kOverlay8[] = "C:\\LIST\\KV8.OVL";
const char kTitle7[] = "Korva QSL Manager List, Issue 7, May\r\n";
const char kTitle8[] = "Korva QSL Manager List, Issue 8, June\r\n";

testing::HandOverlay Overlay(const std::string& issue, const std::string& route) {
  return testing::BuildOverlay(
      issue,
      {
          "DL1A=" + route,
          "G4X>" + testing::Digits(1),
          "K1A=ONE",
          "K1A:=TWO",
          "N1=A - B",
          "W1AW<" + testing::Digits(1),
      },
      {"VIA G3ABC"}, {"VIA K2XX"});
}

struct Answer {
  int status = -1;
  std::int32_t result = 0;
  std::string text;
};

Answer Look(korva_list* list, const char* call, int mode = KORVA_BRIEF) {
  std::vector<char> buffer(4096);
  std::size_t length = 0;
  Answer a;
  a.status = korva_lookup(list, call, mode, buffer.data(), buffer.size(), &length,
                          &a.result);
  if (a.status == KORVA_OK) a.text.assign(buffer.data(), length);
  return a;
}

// What the exports' driver answers as the first lookup of a freshly loaded
// library, with the data directory set.
Answer FreshExportsAnswer(const char* call, bool full) {
  ResetLibraryState();
  Library.DatabaseDir = kDir;
  std::vector<char> buffer(1 << 16, '\x5A');
  buffer[0] = '\0';
  Answer a;
  a.status = KORVA_OK;
  a.result = full ? LookUpCallsignFull(Library, call, buffer.data())
                  : LookUpCallsign(Library, call, buffer.data());
  std::size_t end = buffer.size();
  while (end > 0 && buffer[end - 1] == '\x5A') --end;
  a.text.assign(buffer.data(), end > 0 ? end - 1 : 0);
  ResetLibraryState();
  return a;
}

class ListInterface : public ::testing::Test {
 protected:
  ListInterface() : platform_(fs_) { Publish("7", "May", "VIA DK2B"); }

  void Publish(const std::string& issue, const std::string& label,
               const std::string& route) {
    const testing::HandOverlay o = Overlay(issue, route);
    fs_.files[kCatalogue] = testing::CatalogueBytes(issue, label, o);
    fs_.files[std::string(kDir) + "KV" + issue + ".OVL"] = o.bytes;
  }

  MemoryFileSystem fs_;
  MemoryPlatform platform_;
};

TEST_F(ListInterface, OpensLooksUpAndClosesLeavingNothingBehind) {
  const auto files_before = fs_.files;
  korva_list* list = nullptr;
  ASSERT_EQ(korva_open(kDir, &list), KORVA_OK);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(fs_.open_files + fs_.open_views, 1) << "the overlay, and nothing else";

  const struct {
    const char* call;
    int mode;
    std::int32_t result;
    std::string lines;
  } kRows[] = {
      {"DL1A", KORVA_BRIEF, -1, "VIA DK2B\r\n"},
      {" g4x ", KORVA_BRIEF, 1, "VIA G3ABC\r\n"},
      {"K1A", KORVA_FULL, 2, "ONE\r\nTWO\r\n"},
      {"N1", KORVA_BRIEF, -1, "A\r\n"},
      {"N1", KORVA_FULL, 2, "A\r\nB\r\n"},
      {"W1AW", KORVA_BRIEF, -1, "VIA K2XX\r\n"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.call);
    const Answer a = Look(list, row.call, row.mode);
    EXPECT_EQ(a.status, KORVA_OK);
    EXPECT_EQ(a.result, row.result);
    EXPECT_EQ(a.text, kTitle7 + row.lines);
  }
  const Answer empty = Look(list, "   ");
  EXPECT_EQ(empty.result, KORVA_RESULT_NOCALLSIGN);
  EXPECT_EQ(empty.text, "No Callsign Entered!\r\n");
  EXPECT_EQ(Look(list, nullptr).result, KORVA_RESULT_NOCALLSIGN);

  korva_close(list);
  EXPECT_EQ(fs_.open_files, 0);
  EXPECT_EQ(fs_.open_views, 0);
  EXPECT_EQ(fs_.files, files_before) << "a file was created, changed or deleted";
  EXPECT_TRUE(fs_.deleted.empty());
  EXPECT_EQ(fs_.current_dir, "") << "the current directory was changed";
}

TEST_F(ListInterface, OpenFailsWithTheReasonAndHoldsNothing) {
  const testing::HandOverlay good = Overlay("7", "X");
  const std::string catalogue = testing::CatalogueBytes("7", "May", good);
  const struct {
    const char* name;
    bool has_catalogue;
    std::string catalogue;
    bool has_overlay;
    std::string overlay;
    bool overlay_held;
    int status;
  } kRows[] = {
      {"no catalogue", false, "", true, good.bytes, false, KORVA_NOCATALOGUE},
      {"catalogue of 39 bytes", true, catalogue.substr(0, 39), true, good.bytes, false,
       KORVA_NOCATALOGUE},
      {"no overlay", true, catalogue, false, "", false, KORVA_NOOVERLAY},
      {"overlay held by another program", true, catalogue, true, good.bytes, true,
       KORVA_NOOVERLAY},
      {"empty overlay", true, catalogue, true, "", false, KORVA_BADOVERLAY},
      {"overlay of issue 8", true, catalogue, true, Overlay("8", "X").bytes, false,
       KORVA_BADOVERLAY},
      {"overlay cut inside its header", true, catalogue, true, good.bytes.substr(0, 3),
       false, KORVA_BADOVERLAY},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    fs_.files.clear();
    fs_.locked.clear();
    if (row.has_catalogue) fs_.files[kCatalogue] = row.catalogue;
    if (row.has_overlay) fs_.files[kOverlay7] = row.overlay;
    if (row.overlay_held) fs_.locked.push_back(kOverlay7);
    const auto files_before = fs_.files;
    korva_list* list = reinterpret_cast<korva_list*>(&fs_);  // must become NULL
    EXPECT_EQ(korva_open(kDir, &list), row.status);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(fs_.open_files, 0);
    EXPECT_EQ(fs_.open_views, 0);
    EXPECT_EQ(fs_.files, files_before);
  }
}

TEST_F(ListInterface, MisuseIsReportedAndNothingIsWritten) {
  korva_list* list = nullptr;
  EXPECT_EQ(korva_open(kDir, nullptr), KORVA_MISUSE);
  EXPECT_EQ(fs_.open_files, 0);
  ASSERT_EQ(korva_open(kDir, &list), KORVA_OK);

  char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
  std::size_t length = 77;
  std::int32_t result = 77;
  EXPECT_EQ(korva_lookup(nullptr, "DL1A", KORVA_BRIEF, buffer, sizeof buffer, &length,
                         &result),
            KORVA_MISUSE);
  EXPECT_EQ(korva_lookup(list, "DL1A", 2, buffer, sizeof buffer, &length, &result),
            KORVA_MISUSE);
  EXPECT_EQ(korva_lookup(list, "DL1A", -1, buffer, sizeof buffer, &length, &result),
            KORVA_MISUSE);
  EXPECT_EQ(korva_lookup(list, "DL1A", KORVA_BRIEF, nullptr, 5, &length, &result),
            KORVA_MISUSE);
  EXPECT_EQ(std::string(buffer, 8), "########");
  EXPECT_EQ(length, 77u);
  EXPECT_EQ(result, 77);
  EXPECT_EQ(korva_reopen(nullptr), KORVA_MISUSE);
  korva_close(nullptr);
  korva_close(list);
}

// Every size from none to more than enough: the answer is written whole or
// not at all, never a byte past `size`, and the length and result come
// back either way.
TEST_F(ListInterface, TheBufferSizeIsRespected) {
  korva_list* list = nullptr;
  ASSERT_EQ(korva_open(kDir, &list), KORVA_OK);
  const std::string want = std::string(kTitle7) + "ONE\r\nTWO\r\n";
  for (std::size_t size = 0; size <= want.size() + 2; ++size) {
    SCOPED_TRACE(size);
    std::vector<char> buffer(size + 8, '#');
    std::size_t length = 0;
    std::int32_t result = 0;
    const int status =
        korva_lookup(list, "K1A", KORVA_BRIEF, buffer.data(), size, &length, &result);
    EXPECT_EQ(length, want.size());
    EXPECT_EQ(result, 2);
    if (size > want.size()) {
      EXPECT_EQ(status, KORVA_OK);
      EXPECT_EQ(std::string(buffer.data(), want.size() + 1), want + '\0');
    } else {
      EXPECT_EQ(status, KORVA_TOOSMALL);
      if (size > 0) {
        EXPECT_EQ(buffer[0], '\0');
      }
      const std::size_t untouched_from = size > 0 ? 1 : 0;
      EXPECT_EQ(std::string(buffer.begin() + static_cast<long>(untouched_from),
                            buffer.begin() + static_cast<long>(size)),
                std::string(size - untouched_from, '#'));
    }
    EXPECT_EQ(std::string(buffer.end() - 8, buffer.end()), "########")
        << "written past the buffer";
  }
  // The length alone, with no buffer at all.
  std::size_t length = 0;
  EXPECT_EQ(korva_lookup(list, "K1A", KORVA_FULL, nullptr, 0, &length, nullptr),
            KORVA_TOOSMALL);
  EXPECT_EQ(length, want.size());
  korva_close(list);
}

// A list keeps answering from the pair it opened while the publisher puts
// a new issue in place; reopening picks the new pair up; a reopen that
// fails keeps the pair the list had.
TEST_F(ListInterface, AListIsASnapshotUntilReopened) {
  korva_list* list = nullptr;
  ASSERT_EQ(korva_open(kDir, &list), KORVA_OK);
  Publish("8", "June", "VIA NEW");
  fs_.files.erase(kOverlay7);
  Answer a = Look(list, "DL1A");
  EXPECT_EQ(a.text, std::string(kTitle7) + "VIA DK2B\r\n");

  ASSERT_EQ(korva_reopen(list), KORVA_OK);
  a = Look(list, "DL1A");
  EXPECT_EQ(a.text, std::string(kTitle8) + "VIA NEW\r\n");
  EXPECT_EQ(fs_.open_files + fs_.open_views, 1) << "the old overlay was not let go";

  fs_.files.erase(kOverlay8);
  EXPECT_EQ(korva_reopen(list), KORVA_NOOVERLAY);
  a = Look(list, "DL1A");
  EXPECT_EQ(a.text, std::string(kTitle8) + "VIA NEW\r\n");
  fs_.files.erase(kCatalogue);
  EXPECT_EQ(korva_reopen(list), KORVA_NOCATALOGUE);
  EXPECT_EQ(Look(list, "G4X").result, 1);
  korva_close(list);
  EXPECT_EQ(fs_.open_files + fs_.open_views, 0);
}

// A relative directory is taken against the current directory of the open,
// once: a reopen after the host has moved elsewhere reads the same place.
TEST_F(ListInterface, ARelativeDirectoryMeansWhereItWasAtTheOpen) {
  fs_.current_dir = "C:\\";
  korva_list* list = nullptr;
  ASSERT_EQ(korva_open("LIST", &list), KORVA_OK);
  fs_.current_dir = "D:\\ELSEWHERE";
  Publish("8", "June", "VIA NEW");
  ASSERT_EQ(korva_reopen(list), KORVA_OK);
  EXPECT_EQ(Look(list, "DL1A").text, std::string(kTitle8) + "VIA NEW\r\n");
  korva_close(list);
  EXPECT_EQ(fs_.current_dir, "D:\\ELSEWHERE");
}

// The publisher switches the pair between the moment the list reads the
// catalogue and the moment it opens the overlay the catalogue named: the
// list notices that the catalogue has changed and reads the new pair.
const Platform* g_memory = nullptr;
std::string g_switch_on;  // the overlay name whose open triggers the switch
MemoryFileSystem* g_fs = nullptr;

FileHandle OpenSharedAfterASwitch(const std::string& name) {
  if (name == g_switch_on) {
    g_switch_on.clear();
    const testing::HandOverlay o = Overlay("8", "VIA NEW");
    g_fs->files[kCatalogue] = testing::CatalogueBytes("8", "June", o);
    g_fs->files[kOverlay8] = o.bytes;
    g_fs->files.erase(kOverlay7);
  }
  return g_memory->OpenShared(name);
}

TEST_F(ListInterface, APairSwitchedDuringTheOpenIsReadWhole) {
  Platform switching = Os();
  g_memory = &Os();
  g_fs = &fs_;
  switching.OpenShared = OpenSharedAfterASwitch;
  SetPlatformForTesting(&switching);
  g_switch_on = kOverlay7;
  korva_list* list = nullptr;
  const int status = korva_open(kDir, &list);
  SetPlatformForTesting(g_memory);
  ASSERT_EQ(status, KORVA_OK);
  EXPECT_EQ(Look(list, "DL1A").text, std::string(kTitle8) + "VIA NEW\r\n");
  korva_close(list);
  EXPECT_EQ(fs_.open_files + fs_.open_views, 0);
}

// A pair of the same issue is replaced by two renames, one file after the
// other: a list opened between them would answer from a new catalogue and
// an old overlay (or the reverse). An overlay the packer wrote names its
// format in header field 1 and counts its index entries in field 3; when
// that count is not the catalogue's, the open waits a moment and reads the
// pair again, and refuses it as a bad overlay when it stays mixed.
// Overlays of other writers, and a field 3 that is no plain count, are
// not judged.
int g_pauses_taken = 0;
int g_rename_at_pause = 0;  // 0: the second rename never comes
MemoryFileSystem* g_pair_fs = nullptr;
std::string g_second_catalogue;

void PauseThenRename(std::uint32_t) {
  if (++g_pauses_taken == g_rename_at_pause) g_pair_fs->files[kCatalogue] = g_second_catalogue;
}

// Header block 0 worked out by hand: fields "KORVA OVERLAY", "7", the
// entry count, fields 4 to 14 empty, "32" (the character base), then NULs.
std::string PackerHeaderBlock(const std::string& format, const std::string& count) {
  std::string text = format + '\0' + "7" + '\0' + count + '\0' + std::string(11, '\0') +
                     "32" + '\0';
  text.resize(64, '\0');
  return testing::SevenBitBlock(text);
}

TEST_F(ListInterface, AHalfReplacedPairIsReadAgainOrRefused) {
  // The old list: six entries. The new one, of the same issue: seven.
  const testing::HandOverlay old_overlay = Overlay("7", "VIA OLD");
  testing::HandOverlay new_overlay = testing::BuildOverlay(
      "7", {"AA1=X", "DL1A=VIA NEW", "G4X>" + testing::Digits(1), "K1A=ONE", "K1A:=TWO",
            "N1=A - B", "W1AW<" + testing::Digits(1)},
      {"VIA G3ABC"}, {"VIA K2XX"});
  testing::PutBytes(new_overlay.bytes, 0, PackerHeaderBlock("KORVA OVERLAY", "7"));
  const std::string old_catalogue = testing::CatalogueBytes("7", "May", old_overlay);
  const std::string new_catalogue = testing::CatalogueBytes("7", "May", new_overlay);
  const struct {
    const char* what;
    std::string header;  // header block 0 of the new overlay
    bool renamed;        // the new catalogue in place already
    int rename_at_pause;
    int want;
    const char* dl1a;  // the route DL1A gets, when it opens
  } kCases[] = {
      {"the pair whole", PackerHeaderBlock("KORVA OVERLAY", "7"), true, 0, KORVA_OK, "VIA NEW"},
      {"the catalogue follows at the first pause", PackerHeaderBlock("KORVA OVERLAY", "7"),
       false, 1, KORVA_OK, "VIA NEW"},
      {"the catalogue follows at the fifth pause", PackerHeaderBlock("KORVA OVERLAY", "7"),
       false, 5, KORVA_OK, "VIA NEW"},
      {"the catalogue never follows", PackerHeaderBlock("KORVA OVERLAY", "7"), false, 0,
       KORVA_BADOVERLAY, ""},
      {"another writer's overlay", PackerHeaderBlock("HAND", "7"), false, 0, KORVA_OK,
       "VIA NEW"},
      {"field 3 no count", PackerHeaderBlock("KORVA OVERLAY", "7a"), false, 0, KORVA_OK,
       "VIA NEW"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The new overlay in place; the old catalogue still there, but in the
    // first case.
    std::string overlay = new_overlay.bytes;
    testing::PutBytes(overlay, 0, c.header);
    fs_.files[kOverlay7] = overlay;
    fs_.files[kCatalogue] = c.renamed ? new_catalogue : old_catalogue;
    g_pauses_taken = 0;
    g_rename_at_pause = c.rename_at_pause;
    g_pair_fs = &fs_;
    g_second_catalogue = new_catalogue;
    SetHolderPauseForTesting(PauseThenRename);
    korva_list* list = nullptr;
    const int status = korva_open(kDir, &list);
    SetHolderPauseForTesting(nullptr);
    EXPECT_EQ(status, c.want);
    if (c.rename_at_pause > 0) {
      EXPECT_EQ(g_pauses_taken, c.rename_at_pause);
    }
    if (c.want == KORVA_BADOVERLAY) {
      EXPECT_GT(g_pauses_taken, 0);
      EXPECT_LE(g_pauses_taken, 20) << "the wait is bounded";
      EXPECT_EQ(list, nullptr);
    }
    if (status == KORVA_OK) {
      EXPECT_NE(Look(list, "DL1A").text.find(c.dl1a), std::string::npos);
      korva_close(list);
    }
    EXPECT_EQ(fs_.open_files + fs_.open_views, 0);
  }
}

// With the overlay read rather than mapped (a system that cannot map it),
// the answers are the same, and the reads those of one lookup's search and
// lines: the catalogue and header are not read again.
TEST_F(ListInterface, ReadingInsteadOfMappingGivesTheSameAnswers) {
  fs_.refuse_maps = true;
  korva_list* list = nullptr;
  ASSERT_EQ(korva_open(kDir, &list), KORVA_OK);
  EXPECT_EQ(fs_.open_files, 1);
  EXPECT_EQ(fs_.open_views, 0);
  const std::size_t opens = fs_.opened.size();
  const std::size_t reads_before = fs_.reads.size();
  EXPECT_EQ(Look(list, "DL1A").text, std::string(kTitle7) + "VIA DK2B\r\n");
  EXPECT_EQ(Look(list, "W1AW").text, std::string(kTitle7) + "VIA K2XX\r\n");
  EXPECT_EQ(fs_.opened.size(), opens) << "a lookup opened a file";
  for (std::size_t i = reads_before; i < fs_.reads.size(); ++i)
    EXPECT_GE(fs_.reads[i].position, 248) << "a lookup read the header again";
  korva_close(list);
  EXPECT_EQ(fs_.open_files, 0);
}

// Entries whose blocks lie in front of the start of the file: the exports
// then unpack whatever their record buffer holds from an earlier read, so
// their answer depends on the lookups before it. A list answers as the
// first lookup of a freshly loaded library does, every time: the text
// block from the header block the open read, the short block from zeros.
TEST_F(ListInterface, AnswersDoNotDependOnEarlierLookups) {
  // With text and short bases 0, block 1 of either pool lies at position
  // 0, before the file, and block base + 1 at the block BuildOverlay wrote.
  const std::vector<std::string> texts = {"A TEXT BLOCK"}, shorts = {"SHORT ONE"};
  auto entries = [](int text_block, int short_block) {
    return std::vector<std::string>{
        "A1<" + testing::Digits(short_block), "B1<" + testing::Digits(1),
        "C1>" + testing::Digits(text_block), "D1>" + testing::Digits(1)};
  };
  const testing::HandOverlay layout = testing::BuildOverlay("7", entries(1, 1), texts, shorts);
  testing::HandOverlay o = testing::BuildOverlay(
      "7", entries(layout.text_base + 1, layout.short_base + 1), texts, shorts);
  o.text_base = 0;
  o.short_base = 0;
  fs_.files[kOverlay7] = o.bytes;
  fs_.files[kCatalogue] = testing::CatalogueBytes("7", "May", o);
  ASSERT_EQ(FreshExportsAnswer("A1", false).text, std::string(kTitle7) + "SHORT ONE\r\n");
  ASSERT_EQ(FreshExportsAnswer("C1", false).text, std::string(kTitle7) + "A TEXT BLOCK\r\n");

  korva_list* list = nullptr;
  ASSERT_EQ(korva_open(kDir, &list), KORVA_OK);
  for (const char* order : {"ABCD", "BADC", "DCBA", "ACBD"}) {
    for (const char* c = order; *c; ++c) {
      const std::string call = std::string(1, *c) + "1";
      SCOPED_TRACE(std::string(order) + ": " + call);
      const Answer fresh = FreshExportsAnswer(call.c_str(), false);
      const Answer listed = Look(list, call.c_str());
      EXPECT_EQ(listed.result, fresh.result);
      EXPECT_EQ(listed.text, fresh.text);
    }
  }
  korva_close(list);
}

// A damaged file can put NUL bytes into an answer; the length says where
// the answer ends, so the host gets it whole.
TEST_F(ListInterface, AnAnswerHoldingNulBytesIsDeliveredWhole) {
  testing::HandOverlay o = testing::BuildOverlay(
      "7", {"N0>" + testing::Digits(1)}, {std::string("LEFT\0RIGHT", 10)});
  fs_.files[kOverlay7] = o.bytes;
  fs_.files[kCatalogue] = testing::CatalogueBytes("7", "May", o);
  korva_list* list = nullptr;
  ASSERT_EQ(korva_open(kDir, &list), KORVA_OK);
  const Answer a = Look(list, "N0");
  const Answer fresh = FreshExportsAnswer("N0", false);
  EXPECT_EQ(a.text, fresh.text);
  EXPECT_EQ(a.text, std::string(kTitle7) + std::string("LEFT\0RIGHT\r\n", 12));
  korva_close(list);
}

TEST(ListInterfaceTexts, EveryStatusHasASentence) {
  for (int status = KORVA_OK; status <= KORVA_NOFILES; ++status) {
    SCOPED_TRACE(status);
    const std::string text = korva_errstr(status);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "unknown status");
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
  EXPECT_STREQ(korva_errstr(-1), "unknown status");
  EXPECT_EQ(KORVA_NOFILES, 7);
  EXPECT_STREQ(korva_errstr(8), "unknown status");
  EXPECT_EQ(korva_list_version(), KORVA_LIST_VERSION_NUMBER);
}

}  // namespace
}  // namespace korva
