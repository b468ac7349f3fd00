// SPDX-License-Identifier: MIT
// The search's probe on packed words (CompareWithPackedEntry) against the
// character-by-character comparison (CompareWithEntryKey): on bytes worked
// out by hand, on random entries and callsigns, and whole searches over
// bytes in place (with and without the cache of the first probes) and over
// a file against a bisection made of the old probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "data/overlay_reader.h"
#include "format/index_entry.h"
#include "lookup/callsign_search.h"
#include "lookup/index_range.h"
#include "tests/support/hand_packed_overlay.h"
#include "tests/unit/open_overlay_fixture.h"

namespace korva {
namespace {

int Sign(int order) { return (order > 0) - (order < 0); }

int PackedOrder(const std::uint8_t (&bytes)[13], std::int32_t char_base,
                const std::string& call) {
  PackedCallsign packed;
  PackCallsignForSearch(call, char_base, packed);
  return Sign(CompareWithPackedEntry(bytes, char_base, packed));
}

TEST(PackedSearchTest, HandWorkedEntries) {
  // The format document's entry: QA5HH=QA1AA BURO with CharBase 32.
  const std::uint8_t example[13] = {0xb1, 0x21, 0x95, 0x68, 0x68, 0xdd, 0xb1,
                                    0x21, 0xd1, 0xe1, 0xe1, 0x80, 0x00};
  // ABCDEFGHIJKLMNOP, no marker: values 33 to 48; M (45 = 10 11 01) puts
  // 01, 11, 10 on the top bits of bytes 0, 1, 2, so byte 0 is 0x40 | 0x21.
  const std::uint8_t sixteen[13] = {0x61, 0xe2, 0xa3, 0xa4, 0xe5, 0xa6, 0xe7,
                                    0xe8, 0xa9, 0x2a, 0x2b, 0xec, 0x00};
  struct Case {
    const std::uint8_t* bytes;
    const char* call;
    int order;
  };
  const Case cases[] = {
      {example, "QA5HH", 0},
      {example, "QA5HHX", 1},   // longer than the key
      {example, "QA5HH=", 1},   // "=" is the marker's code, never a key's
      {example, "QA5H", -1},    // shorter
      {example, "QA5HA", -1},
      {example, "QA5HZ", 1},
      {example, "", -1},
      {example, "qa5hh", 1},    // 'q' is no code of a value: compared as a byte
      {sixteen, "ABCDEFGHIJKLMNOP", 0},
      {sixteen, "ABCDEFGHIJKLMNOPQ", 1},
      {sixteen, "ABCDEFGHIJKLMNO", -1},
      {sixteen, "ABCDEFGHIJKLMNOO", -1},  // differs in the top bits only
      {sixteen, "ABCDEFGHIJKLMAOP", -1},
      {sixteen, "ABCDEFGHIJKLMZ", 1},
      {sixteen, "ABCDEFGHIJKLM\xC0", 1},
  };
  for (const Case& c : cases) {
    std::uint8_t bytes[13];
    std::memcpy(bytes, c.bytes, sizeof bytes);
    EXPECT_EQ(PackedOrder(bytes, 32, c.call), c.order) << c.call;
    EXPECT_EQ(Sign(CompareWithEntryKey(bytes, 32, c.call)), c.order) << c.call;
  }

  PackedCallsign packed;
  PackCallsignForSearch("QA5HH", 32, packed);
  EXPECT_EQ(packed.low, 0x0000002828152131ULL);
  EXPECT_EQ(packed.low_bits, 0x0000003F3F3F3F3FULL);
  EXPECT_EQ(packed.high_bits, 0u);
  EXPECT_EQ(packed.comparable, 5u);
  // Characters 12 and 13 in the top bits of bytes 0 to 5 only.
  PackCallsignForSearch("ABCDEFGHIJKLMN", 32, packed);
  EXPECT_EQ(packed.low, 0x2827a6e5a4a3e261ULL);
  EXPECT_EQ(packed.low_bits, 0x3F3FFFFFFFFFFFFFULL);
  EXPECT_EQ(packed.high, 0x2c2b2a29u);
  EXPECT_EQ(packed.high_bits, 0x3F3F3F3Fu);
}

// A callsign near the entry's key: the key itself, cut, lengthened, one
// character changed (to a neighbour, a marker's code, a byte of no value),
// or random bytes.
std::string NearCall(const std::uint8_t (&bytes)[13], std::int32_t char_base,
                     std::mt19937& random) {
  char key[16];
  const std::size_t length = DecodeEntryKey(bytes, char_base, key);
  std::string call(key, length);
  std::uniform_int_distribution<int> any(0, 255);
  switch (random() % 6) {
    case 0: break;
    case 1: call.resize(random() % (call.size() + 1)); break;
    case 2: call += static_cast<char>(any(random)); break;
    case 3:
    case 4:
      if (!call.empty()) {
        char& c = call[random() % call.size()];
        const int pick = static_cast<int>(random() % 4);
        c = pick == 0   ? static_cast<char>(c + 1)
            : pick == 1 ? static_cast<char>(c - 1)
            : pick == 2 ? static_cast<char>(60 + random() % 5)
                        : static_cast<char>(any(random));
      }
      break;
    default:
      call.clear();
      for (std::size_t n = random() % 20; n > 0; --n) call += static_cast<char>(any(random));
  }
  return call;
}

TEST(PackedSearchTest, RandomEntriesAndCallsignsOrderAsCharacterByCharacter) {
  std::mt19937 random(2026);
  const std::int32_t bases[] = {1, 7, 32, 33, 60, 0, -3, 61, 64, 100, 200, 250, 255, 300,
                                -2147483647};
  for (int i = 0; i < 300000; ++i) {
    std::uint8_t bytes[13] = {};
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    // Often a marker somewhere, as real entries have.
    const std::int32_t char_base = bases[random() % (sizeof bases / sizeof bases[0])];
    if (random() % 2 == 0) {
      const std::size_t at = random() % 16;
      const std::uint32_t value = static_cast<std::uint32_t>(60 + random() % 5 - char_base) & 63;
      if (at < 12) {
        bytes[at] = static_cast<std::uint8_t>((bytes[at] & 0xC0) | value);
      } else {
        for (std::size_t j = 0; j < 3; ++j) {
          std::uint8_t& b = bytes[3 * (at - 12) + j];
          b = static_cast<std::uint8_t>((b & 0x3F) | (((value >> (2 * j)) & 3) << 6));
        }
      }
    }
    const std::string call = NearCall(bytes, char_base, random);
    ASSERT_EQ(PackedOrder(bytes, char_base, call),
              Sign(CompareWithEntryKey(bytes, char_base, call)))
        << "CharBase " << char_base << ", callsign of " << call.size() << " bytes, case " << i;
  }
}

// The probe's midpoint without divisions, against the rule it was written
// as: an even sum halved, an odd one to the even neighbour of its half.
TEST(PackedSearchTest, EvenMidpointAsTheDivisionRule) {
  EXPECT_EQ(EvenMidpoint(18, 23), 20);  // four entries: the first probe is 20
  EXPECT_EQ(EvenMidpoint(18, 21), 20);
  EXPECT_EQ(EvenMidpoint(18, 20), 19);
  EXPECT_EQ(EvenMidpoint(18, 19), 18);
  auto rule = [](std::int64_t sum) {
    if (sum % 2 == 0) return sum / 2;
    return sum % 4 == 1 ? (sum - 1) / 2 : (sum + 1) / 2;
  };
  for (std::int64_t high = 19; high < 300000; ++high)
    ASSERT_EQ(EvenMidpoint(18, high), rule(18 + high)) << high;
  for (std::int64_t high = 4294967000; high < 4294968000; ++high)
    ASSERT_EQ(EvenMidpoint(2147483000, high), rule(2147483000 + high)) << high;
}

class PackedWholeSearchTest : public testing::OpenOverlayTest {
 protected:
  // The search as it was: each probe read into EntryBuf and compared
  // character by character.
  void ReferenceSearch(const std::string& call, std::int32_t& entry_no, std::string& key,
                       ReadBuffers& buffers) {
    entry_no = 0;
    key.clear();
    if (overlay_.EntryCount < 1) return;
    const std::int64_t last = LastIndexEntry(overlay_);
    std::int64_t low = kFirstIndexEntry - 1;
    std::int64_t high = std::int64_t{overlay_.EntryCount} + kFirstIndexEntry;
    std::int64_t previous = 0;
    for (;;) {
      std::int64_t probe = EvenMidpoint(low, high);
      probe = std::min(std::max<std::int64_t>(probe, kFirstIndexEntry), last);
      int order = 0;
      CompareWithIndexEntry(overlay_, buffers, static_cast<std::int32_t>(probe), call, order);
      if (order == 0 || probe == previous) {
        DecodeEntryMarker(buffers.EntryBuf, overlay_.CharBase, buffers.LastMarker);
        if (order != 0) return;
        buffers.FoundInEntryBuf = static_cast<std::int32_t>(probe);
        entry_no = static_cast<std::int32_t>(probe);
        if (MarkerIs(buffers.LastMarker, kMarkerText)) key.assign(1, kMarkerText);
        key += call;
        return;
      }
      previous = probe;
      (order > 0 ? low : high) = probe;
    }
  }

  // The search, with the first probes' cache when one is given, against
  // the reference.
  void ExpectSameSearch(const std::string& call, ProbeCache* cache = nullptr) {
    ReadBuffers reference;
    std::int32_t want_entry = 0;
    std::string want_key;
    ReferenceSearch(call, want_entry, want_key, reference);
    ReadBuffers got;
    std::int32_t entry = 0;
    std::string key;
    FindIndexEntry(overlay_, got, call, entry, key, cache);
    EXPECT_EQ(entry, want_entry) << call;
    EXPECT_EQ(key, want_key) << call;
    EXPECT_EQ(got.LastMarker, reference.LastMarker) << call;
    EXPECT_EQ(got.FoundInEntryBuf, reference.FoundInEntryBuf) << call;
    EXPECT_EQ(0, std::memcmp(got.EntryBuf, reference.EntryBuf, sizeof got.EntryBuf)) << call;
  }
};

TEST_F(PackedWholeSearchTest, InPlaceAndThroughAFileAsTheOldSearch) {
  std::mt19937 random(77);
  const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/:";
  for (int list = 0; list < 40; ++list) {
    std::vector<std::string> keys;
    for (int n = list == 1 ? 6000 : 1 + static_cast<int>(random() % 300); n > 0; --n) {
      std::string k;
      for (std::size_t len = 1 + random() % 11; len > 0; --len)
        k += alphabet[random() % (sizeof alphabet - 1)];
      keys.push_back(k);
    }
    // Most lists sorted, as the packer writes them; some not, where the
    // search must still end as it did.
    if (list % 5 != 0) std::sort(keys.begin(), keys.end());
    std::vector<std::string> entries;
    for (const std::string& k : keys) entries.push_back(k + (random() % 3 ? "=VIA X" : ">AAB"));
    const testing::HandOverlay built = testing::BuildOverlay("1", entries);
    // The catalogue's count: the entries, fewer, or more than the file holds.
    const std::int32_t counts[] = {built.entry_count, built.entry_count / 2 + 1,
                                   built.entry_count + 50};
    for (std::int32_t count : counts) {
      std::vector<std::string> calls = keys;
      for (int i = 0; i < 50; ++i) {
        std::uint8_t bytes[13] = {};
        std::memcpy(bytes, built.bytes.data() + 13 * (19 + random() % keys.size()), 12);
        calls.push_back(NearCall(bytes, 32, random));
      }
      OpenFile(built.bytes, count);  // through the file
      for (const std::string& call : calls) ExpectSameSearch(call);
      OpenedOverlay in_memory = overlay_;  // the same, read in place
      AttachOverlayBytes(overlay_, built.bytes);
      for (const std::string& call : calls) ExpectSameSearch(call);
      // Twice over one cache: filled by the first pass, read by the second.
      ProbeCache cache;
      for (int pass = 0; pass < 2; ++pass)
        for (const std::string& call : calls) ExpectSameSearch(call, &cache);
      overlay_.File = in_memory.File;
      overlay_.Bytes = nullptr;
    }
  }
}

}  // namespace
}  // namespace korva
