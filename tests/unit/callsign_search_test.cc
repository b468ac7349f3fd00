// SPDX-License-Identifier: MIT
#include "lookup/callsign_search.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "data/overlay_reader.h"
#include "data/catalogue.h"
#include "tests/support/callsign_generator.h"
#include "pack/overlay_builder.h"
#include "tests/support/memory_platform.h"
#include "tests/support/hand_packed_overlay.h"
#include "tests/unit/open_overlay_fixture.h"
#include "tests/support/route_tables.h"

namespace korva {
namespace {

using testing::EntriesRead;
using testing::MemoryFileSystem;
using testing::MemoryPlatform;

using testing::kOverlay;

class SearchTest : public testing::OpenOverlayTest {
 protected:
  // Opens an overlay of `entries` (sixteen characters each) with
  // `entry_count` as the catalogue's count.
  void Open(const std::vector<std::string>& entries, std::int32_t entry_count) {
    OpenFile(testing::BuildOverlay("1", entries).bytes, entry_count);
  }
  void Open(const std::vector<std::string>& entries) {
    Open(entries, static_cast<std::int32_t>(entries.size()));
  }

  std::vector<std::int32_t> Probes() const { return EntriesRead(fs_.reads); }
};

// Entries with the keys B, D, F, ... (inline texts), so that A lies below
// every key, C between the first two, and Z above them all.
std::vector<std::string> AscendingEntries(int count) {
  std::vector<std::string> entries;
  for (int i = 0; i < count; ++i)
    entries.push_back(std::string(1, static_cast<char>('B' + 2 * i)) + "=VIA X");
  return entries;
}

TEST_F(SearchTest, ProbeSequences) {
  struct Case {
    int count;
    const char* call;
    std::vector<std::int32_t> probes;
    std::int32_t entry;  // 0: not found
  };
  const Case cases[] = {
      {1, "B", {19}, 19},
      {1, "C", {19, 19}, 0},
      {2, "C", {20, 19, 20, 20}, 0},
      {4, "B", {20, 19}, 19},
      {4, "H", {20, 22}, 22},
      {5, "F", {21}, 21},
      {6, "L", {22, 24}, 24},
      {7, "Z", {22, 24, 25, 25}, 0},
      {7, "A", {22, 20, 19, 19}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " entries, callsign " + c.call);
    Open(AscendingEntries(c.count));
    std::int32_t entry = -5;
    std::string key = "stale";
    FindIndexEntry(overlay_, buffers_, c.call, entry, key);
    EXPECT_EQ(Probes(), c.probes);
    EXPECT_EQ(entry, c.entry);
    EXPECT_EQ(key, c.entry ? c.call : "");
  }
}

// "K" and a three-digit number: key i is K followed by 2i + 1, so that the
// even numbers lie between keys and "L" above them all.
std::string NumberedCall(int number) {
  std::string digits = std::to_string(number);
  return "K" + std::string(3 - digits.size(), '0') + digits;
}

// Every key of lists of 1 to 70 entries is found, every gap between keys
// is not, and neither reads more entries than a bisection may.
TEST_F(SearchTest, FindsEveryKeyWithinTheReadBound) {
  for (int count = 1; count <= 70; ++count) {
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) entries.push_back(NumberedCall(2 * i + 1) + "=VIA X");
    Open(entries);
    const std::size_t log2 = static_cast<std::size_t>(std::floor(std::log2(count)));
    for (int i = 0; i <= count; ++i) {
      for (bool present : {true, false}) {
        if (present && i == count) continue;
        const std::string call = present      ? NumberedCall(2 * i + 1)
                                 : i == count ? std::string("L")
                                              : NumberedCall(2 * i);
        SCOPED_TRACE(std::to_string(count) + " entries, callsign " + call);
        fs_.reads.clear();
        std::int32_t entry = 0;
        std::string key;
        FindIndexEntry(overlay_, buffers_, call, entry, key);
        EXPECT_EQ(entry, present ? 19 + i : 0);
        EXPECT_EQ(key, present ? call : "");
        EXPECT_LE(Probes().size(), present ? log2 + 1 : log2 + 3);
      }
    }
  }
}

TEST_F(SearchTest, KeysAndMarkers) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    const char* call;
    std::int32_t entry;
    const char* key;
    const char* last_marker;
  };
  const std::string one = testing::Digits(1);
  const Case cases[] = {
      {"text block entry gets a >", {"G4XYZ>" + one}, "G4XYZ", 19, ">G4XYZ", ">"},
      {"short block entry", {"G4XYZ<" + one}, "G4XYZ", 19, "G4XYZ", "<"},
      {"negative entry", {"G4XYZ@" + one}, "G4XYZ", 19, "G4XYZ", "@"},
      {"a prefix of a key is smaller", {"ABCD=X"}, "ABC", 0, "", "="},
      {"the prefix found when present", {"ABC=X", "ABCD=Y"}, "ABC", 19, "ABC", "="},
      {"the bare entry, not its continuation",
       {"K1A=X", "K1A:=Y", "K1A:=Z", "K1B=W"}, "K1A", 19, "K1A", "="},
      {"no marker: the key is all sixteen characters",
       {"ABCDEFGHIJKLMNOP"}, "ABCDEFGHIJKLMNOP", 19, "ABCDEFGHIJKLMNOP", ""},
      {"marker in place 1: empty key", {"=ROUTE"}, "X", 0, "", "="},
      // Four entries: the first probe is 20, which carries the key as
      // well as 21; the probe sequence meets 20 first.
      {"equal neighbours: the first probed", {"A=1", "C=2", "C=3", "E=4"}, "C", 20, "C", "="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.entries);
    std::int32_t entry = 0;
    std::string key;
    FindIndexEntry(overlay_, buffers_, c.call, entry, key);
    EXPECT_EQ(entry, c.entry);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(buffers_.LastMarker, c.last_marker);
  }
}

// Key order compares bytes as unsigned values: a key byte of 200 sorts
// after "Z", not before "A" as a signed comparison would have it.
TEST_F(SearchTest, KeyBytesCompareUnsigned) {
  // CharBase 150: value 50 is byte 200, value 60 byte 210; no markers are
  // reachable, so the key is all sixteen characters.
  const std::string low(16, static_cast<char>(200));
  const std::string high(16, static_cast<char>(210));
  fs_.files[kOverlay] = std::string(247, '\0') +
                        testing::EntryBytes(low, 150) +
                        testing::EntryBytes(high, 150);
  overlay_.File = Os().OpenOrCreate(kOverlay, false);
  overlay_.Size = static_cast<std::int64_t>(fs_.files[kOverlay].size());
  overlay_.EntryCount = 2;
  overlay_.CharBase = 150;
  for (const std::string& call : {low, high}) {
    fs_.reads.clear();
    std::int32_t entry = 0;
    std::string key;
    FindIndexEntry(overlay_, buffers_, call, entry, key);
    EXPECT_EQ(entry, call == low ? 19 : 20);
  }
}

TEST_F(SearchTest, EmptyIndexReadsNothing) {
  for (std::int32_t count : {0, -1, INT_MIN}) {
    Open(AscendingEntries(3), count);
    std::int32_t entry = 7;
    std::string key = "stale";
    FindIndexEntry(overlay_, buffers_, "B", entry, key);
    EXPECT_EQ(entry, 0);
    EXPECT_EQ(key, "");
    EXPECT_TRUE(fs_.reads.empty());
  }
}

// A catalogue claiming the largest count over a file of three entries: the
// probes beyond the file read zero bytes, the bounds never overflow, every
// probe names a real entry number, and the search ends within 34 reads.
// (The blank keys past the file break the order, so even B, entry 19, is
// missed: the bisection heads for the middle and never comes back.)
TEST_F(SearchTest, LargestEntryCountStaysInRange) {
  for (const char* call : {"A", "B", "ZZZ", "                "}) {
    SCOPED_TRACE(call);
    Open(AscendingEntries(3), INT_MAX);
    std::int32_t entry = 0;
    std::string key;
    FindIndexEntry(overlay_, buffers_, call, entry, key);
    const std::vector<std::int32_t> probes = Probes();
    EXPECT_LE(probes.size(), 34u);
    for (std::int32_t p : probes) EXPECT_GE(p, 19);
    if (std::string(call) == "ZZZ") {
      // Above the blanks that entries past the end decode to: the search
      // climbs to the last number an entry can have and stops there.
      EXPECT_EQ(entry, 0);
      ASSERT_GE(probes.size(), 2u);
      EXPECT_EQ(probes.back(), INT_MAX);
      EXPECT_EQ(probes[probes.size() - 2], INT_MAX);
    }
  }
}

// The test's own entry bytes against the worked example of the 6-bit
// packing: values 1, 2, 3 and, from the top bits of the first triple,
// 1 + 4 * 2 + 16 * 3 = 57 give the bytes 65, 130, 195.
TEST(HandPackedOverlay, SixBitBytesMatchTheWorkedExample) {
  std::vector<int> values(16, 0);
  values[0] = 1;
  values[1] = 2;
  values[2] = 3;
  values[12] = 57;
  const std::string bytes = testing::SixBitBytes(values, 12);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 65);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 130);
  EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 195);
  EXPECT_EQ(bytes.substr(3), std::string(9, '\0'));
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// A million entries, keyed "K" and seven digits of 2i + 1: a found call
// reads at most floor(log2 N) + 1 = 20 entries, a missing one 22.
TEST_F(SearchTest, MillionEntryListReadBound) {
  const int count = 1000000;
  auto call_of = [](int number) {
    std::string digits = std::to_string(number);
    return "K" + std::string(7 - digits.size(), '0') + digits;
  };
  std::string bytes = testing::HeaderBlockBytes("1");
  bytes.resize(13 * 19, '\0');
  bytes.reserve(13 * (19 + count));
  for (int i = 0; i < count; ++i) bytes += testing::EntryBytes(call_of(2 * i + 1) + "=X");
  fs_.files[kOverlay] = bytes;
  overlay_.File = Os().OpenOrCreate(kOverlay, false);
  overlay_.Size = static_cast<std::int64_t>(bytes.size());
  overlay_.EntryCount = count;
  overlay_.CharBase = testing::kHandCharBase;

  for (int i : {0, 1, 2, 12345, 499999, 500000, 777777, count - 2, count - 1}) {
    for (bool present : {true, false}) {
      const std::string call = call_of(present ? 2 * i + 1 : 2 * i);
      SCOPED_TRACE(call);
      fs_.reads.clear();
      std::int32_t entry = 0;
      std::string key;
      FindIndexEntry(overlay_, buffers_, call, entry, key);
      EXPECT_EQ(entry, present ? 19 + i : 0);
      EXPECT_LE(EntriesRead(fs_.reads).size(), present ? 20u : 22u);
    }
  }
  fs_.reads.clear();
  std::int32_t entry = 0;
  std::string key;
  FindIndexEntry(overlay_, buffers_, "L", entry, key);  // above every key
  EXPECT_EQ(entry, 0);
  EXPECT_LE(EntriesRead(fs_.reads).size(), 22u);
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// The same bound on a list the packer wrote: a million generated callsigns
// (and the packer's filler entries among them). Every sampled callsign is
// found within floor(log2 N) + 1 entry reads, and a callsign that is not
// there within floor(log2 N) + 3.
TEST_F(SearchTest, PackedMillionCallsignListReadBound) {
  const pack::RouteTable list = testing::GenerateRouteList(1000000, 7);
  pack::PackedFiles files;
  std::vector<std::string> errors;
  ASSERT_TRUE(testing::BuildDataFilesOf(list, "generated", files, errors));
  fs_.files[kOverlay] = files.overlay;
  overlay_.File = Os().OpenOrCreate(kOverlay, false);
  overlay_.Size = static_cast<std::int64_t>(files.overlay.size());
  overlay_.EntryCount = files.values.EntryCount;
  overlay_.CharBase = list.char_base;

  std::size_t log2 = 0;
  while ((std::int64_t{2} << log2) <= files.values.EntryCount) ++log2;
  for (std::size_t i = 0; i < list.size(); i += 997) {
    std::string call(list.Callsign(i));
    for (char& c : call)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The callsign itself, and one that is (almost always) not in the list.
    for (const std::string& asked : {call, call + "Q"}) {
      fs_.reads.clear();
      std::int32_t entry = 0;
      std::string key;
      FindIndexEntry(overlay_, buffers_, asked, entry, key);
      const std::size_t reads = EntriesRead(fs_.reads).size();
      if (asked == call) {
        ASSERT_NE(entry, 0) << call;
      }
      ASSERT_LE(reads, entry != 0 ? log2 + 1 : log2 + 3) << asked;
    }
  }
}

}  // namespace
}  // namespace korva
