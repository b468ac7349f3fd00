// SPDX-License-Identifier: MIT
// One table of lookups over data files made by the packer from a route
// list, each with its expected result and the exact bytes of its answer,
// through the exports as a host program reaches them and through a list of
// the handle interface. The same program runs natively and, as
// KORVA32.DLL's host, under Wine.
//
// The answers are worked out from the route list and the composer's rules
// alone, not from the packer's output; what the packer chose for each
// callsign's first entry (its marker) is read back from the overlay's
// bytes by a decoding written here from the file layout, so that a row
// shows the entry kind it claims to. The packer writes the markers "=",
// "<", ">" and "@"; "?" and entries without a marker come only from other
// publishers' files and are in the hand-made table beside this one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "api/korva_list.h"
#include "pack/packed_files.h"
#include "pack/packer.h"
#include "tests/support/library_binding.h"

namespace korva {
namespace {

namespace fs = std::filesystem;
using testing::Korva;

const char kWebAddress[] = KORVA_PUBLISHER_WEB_ADDRESS;

// Callsigns given on separate lines, some apart from one another, in no
// particular order: the packer sorts them and keeps each callsign's routes
// in the order given.
const char kList[] =
    "# Packed fixture for the end-to-end table\n"
    "issue: 42\n"
    "label: Packed, March 2024\n"
    "\n"
    "DL1ABC       H\n"
    "W1AW         VIA K1ABC\n"
    "VP2E/W1AW    VIA K1ABCDE\n"
    "K1ABC/P      direct to P.O. Box 12, Springfield\n"
    "K2XYZ        @ BUREAU\n"
    "K3AA         W1XYZ\n"
    "K1ABC        W1XYZ\n"
    "K1ABC        @ BUREAU\n"
    "K3AA         LOTW\n"
    "K1ABC        LOTW\n"
    "K4BB         ONE\n"
    "K4BB         TWO\n"
    "K4BB         THREE\n"
    "K5CC         ALPHA\n"
    "K5CC/P       CHARLIE\n"
    "K5CC         BRAVO\n"
    "N1           A - B\n"
    "P1           Part one - part two - part three\n"
    "VP2E/N2      A - B - C\n"
    "K6DD         ONE - TWO\n"
    "K6DD         THREE\n"
    "K7EE         - VIA W1AW\n"
    "K8FF         EA5(97CB)\n"
    "K9GG         PIRATE\n"
    "K9GH         @ VIA W1AW\n"
    "ABCDEFGHIJKLMN H\n"
    "ABCDEFGHIJKL direct only, no bureau\n"
    "k0lc         lower-case callsign\n";

// The same kinds of routes under another character base: 6-bit codes 33
// to 96, so no blank in keys and short texts; routes that do not fill
// their place go to text blocks.
const char kListBase33[] =
    "issue: 43\n"
    "label: Base 33\n"
    "charbase: 33\n"
    "K1ABC ABCDEFGHIJ\n"
    "K1ABD VIA W1AW\n"
    "K1ABE H\n";

std::string Title(const std::string& issue, const std::string& label) {
  return "Korva QSL Manager List, Issue " + issue + ", " + label + "\r\n";
}

std::string NotFound(const std::string& title, const std::string& call) {
  return title + "A route for " + call + " was not found.\r\nPlease visit " +
         kWebAddress + " for possible updates...\r\n";
}

// The sixteen characters of each index entry, decoded from the overlay's
// bytes: twelve bytes hold sixteen 6-bit values, value k (of 0 to 11) in
// the low six bits of byte k, value 12 + g in the top two bits of bytes
// 3g, 3g + 1 and 3g + 2, lowest bits first; a value v stands for the
// character of code CharBase + v. Entry n starts at byte 13 n.
std::vector<std::string> DecodedEntries(const pack::PackedFiles& files,
                                        int char_base) {
  std::vector<std::string> entries;
  for (std::int32_t n = 19; n < 19 + files.values.EntryCount; ++n) {
    const std::string bytes = files.overlay.substr(13 * static_cast<std::size_t>(n), 12);
    int values[16];
    for (int k = 0; k < 12; ++k) values[k] = static_cast<unsigned char>(bytes[k]) & 63;
    for (int g = 0; g < 4; ++g) {
      values[12 + g] = 0;
      for (int j = 0; j < 3; ++j)
        values[12 + g] |= ((static_cast<unsigned char>(bytes[3 * g + j]) >> 6) & 3) << (2 * j);
    }
    std::string chars;
    for (int v : values) chars += static_cast<char>(char_base + v);
    entries.push_back(chars);
  }
  return entries;
}

// The marker of the first entry whose key is `call`, or "" when none is.
std::string MarkerOfFirstEntry(const std::vector<std::string>& entries,
                               const std::string& call) {
  for (const std::string& e : entries) {
    const std::size_t at = e.find_first_of("<=>?@");
    if (at != std::string::npos && e.substr(0, at) == call) return e.substr(at, 1);
  }
  return "";
}

enum class Call { kMgr, kFull };

struct Row {
  const char* list;      // "main" or "base33"
  const char* callsign;  // as the host passes it
  const char* marker;    // of the callsign's first entry; "" for not found
  Call call;
  std::int32_t result;
  std::string lines;  // the answer after its title line; "" for not found
};

std::vector<Row> Rows() {
  return {
      // One line, one of each kind the packer writes.
      {"main", "DL1ABC", "=", Call::kMgr, -1, "Home Call\r\n"},
      {"main", "W1AW", "=", Call::kMgr, -1, "VIA K1ABC\r\n"},
      {"main", "VP2E/W1AW", "<", Call::kMgr, -1, "VIA K1ABCDE\r\n"},
      {"main", "K1ABC/P", ">", Call::kMgr, 1, "direct to P.O. Box 12, Springfield\r\n"},
      {"main", "K1ABC/P", ">", Call::kFull, 1, "direct to P.O. Box 12, Springfield\r\n"},
      {"main", "K2XYZ", "@", Call::kMgr, -1, " K2XYZ is NOT via BUREAU.\r\n"},
      {"main", "K9GH", "@", Call::kFull, -1, " K9GH is NOT via VIA W1AW.\r\n"},
      // Keys of 14 and 12 characters: the marker as late as each kind allows.
      {"main", "ABCDEFGHIJKLMN", "=", Call::kMgr, -1, "Home Call\r\n"},
      {"main", "ABCDEFGHIJKL", ">", Call::kMgr, 1, "direct only, no bureau\r\n"},
      {"main", "K0LC", ">", Call::kMgr, 1, "lower-case callsign\r\n"},
      // Rewrites of the entry text.
      {"main", "K8FF", "=", Call::kMgr, -1, "EA5: 97 or later CBA\r\n"},
      {"main", "K9GG", "=", Call::kMgr, -1, "PIRATE named Brak.  Sorry about that!\r\n"},
      {"main", "K7EE", "=", Call::kMgr, -1, "K7EE\r\n"},
      {"main", "K7EE", "=", Call::kFull, 2, "K7EE\r\nVIA W1AW\r\n"},
      // Two and three lines: continuation entries (K3AA, K4BB), and bare
      // keys throughout where a NOT-via route (K1ABC) or a callsign sorting
      // between CALL and CALL: (K5CC/P) needs them. Several lines are the
      // same in both modes.
      {"main", "K3AA", "=", Call::kMgr, 2, "W1XYZ\r\nLOTW\r\n"},
      {"main", "K3AA", "=", Call::kFull, 2, "W1XYZ\r\nLOTW\r\n"},
      {"main", "K4BB", "=", Call::kMgr, 3, "ONE\r\nTWO\r\nTHREE\r\n"},
      {"main", "K4BB", "=", Call::kFull, 3, "ONE\r\nTWO\r\nTHREE\r\n"},
      {"main", "K1ABC", "=", Call::kMgr, 3, "W1XYZ\r\n K1ABC is NOT via BUREAU.\r\nLOTW\r\n"},
      {"main", "K1ABC", "=", Call::kFull, 3, "W1XYZ\r\n K1ABC is NOT via BUREAU.\r\nLOTW\r\n"},
      {"main", "K5CC", "=", Call::kMgr, 2, "ALPHA\r\nBRAVO\r\n"},
      {"main", "K5CC/P", "=", Call::kMgr, -1, "CHARLIE\r\n"},
      // " - " once and twice, in an entry, a short block and a text block,
      // in both modes; left alone in an answer of two lines.
      {"main", "N1", "=", Call::kMgr, -1, "A\r\n"},
      {"main", "N1", "=", Call::kFull, 2, "A\r\nB\r\n"},
      {"main", "VP2E/N2", "<", Call::kMgr, -1, "A\r\n"},
      {"main", "VP2E/N2", "<", Call::kFull, 3, "A\r\nB\r\nC\r\n"},
      {"main", "P1", ">", Call::kMgr, -1, "Part one\r\n"},
      {"main", "P1", ">", Call::kFull, 3, "Part one\r\npart two\r\npart three\r\n"},
      {"main", "K6DD", "=", Call::kMgr, 2, "ONE - TWO\r\nTHREE\r\n"},
      {"main", "K6DD", "=", Call::kFull, 2, "ONE - TWO\r\nTHREE\r\n"},
      // The callsign as typed.
      {"main", "  k3aa ", "=", Call::kMgr, 2, "W1XYZ\r\nLOTW\r\n"},
      {"main", "vp2e/w1aw", "<", Call::kFull, -1, "VIA K1ABCDE\r\n"},
      // Not found: before the first key, between keys, a start of a key,
      // a key with more after it, after the last key.
      {"main", "A", "", Call::kMgr, 0, ""},
      {"main", "K1AB", "", Call::kMgr, 0, ""},
      {"main", "K1ABC/", "", Call::kFull, 0, ""},
      {"main", "K2XYZA", "", Call::kMgr, 0, ""},
      {"main", "ZZ9ZZ", "", Call::kFull, 0, ""},
      // Another character base.
      {"base33", "K1ABC", "=", Call::kMgr, -1, "ABCDEFGHIJ\r\n"},
      {"base33", "K1ABD", ">", Call::kMgr, 1, "VIA W1AW\r\n"},
      {"base33", "K1ABE", ">", Call::kMgr, 1, "Home Call\r\n"},
      {"base33", "K1AB", "", Call::kMgr, 0, ""},
  };
}

class PackedLookupTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    saved_current_ = fs::current_path();
    base_ = fs::absolute(saved_current_ / "packed_e2e_data");
    fs::remove_all(base_);
    Pack("main", kList, 32);
    Pack("base33", kListBase33, 33);
  }
  static void TearDownTestSuite() {
    // Lookups leave the data directory the current one, which Windows
    // does not remove.
    fs::current_path(saved_current_);
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  static void Pack(const std::string& name, const char* text, int char_base) {
    const fs::path dir = base_ / name;
    fs::create_directories(dir);
    std::vector<std::string> errors;
    pack::PackOutcome outcome;
    const bool packed = pack::PackRouteListText(text, name + ".txt", dir.string(),
                                                pack::PackOptions(), outcome, errors);
    ASSERT_TRUE(packed) << (errors.empty() ? "" : errors[0]);
    entries_[name] = DecodedEntries(outcome.files, char_base);
  }

  static std::string Dir(const std::string& name) { return (base_ / name).string(); }

  static fs::path saved_current_;
  static fs::path base_;
  static std::map<std::string, std::vector<std::string>> entries_;
};
fs::path PackedLookupTable::saved_current_;
fs::path PackedLookupTable::base_;
std::map<std::string, std::vector<std::string>> PackedLookupTable::entries_;

TEST_F(PackedLookupTable, EveryRow) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(std::string(row.list) + ", callsign '" + row.callsign + "', " +
                 (row.call == Call::kFull ? "KvFindFull" : "KvFindMgr"));
    const std::string title = std::string(row.list) == "main"
                                  ? Title("42", "Packed, March 2024")
                                  : Title("43", "Base 33");
    std::string query = row.callsign;
    query.erase(0, query.find_first_not_of(' '));
    query.erase(query.find_last_not_of(' ') + 1);
    for (char& c : query)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(MarkerOfFirstEntry(entries_[row.list], query), row.marker);

    ASSERT_EQ(Korva().KvSetPath(Dir(row.list).c_str()), 1);
    std::vector<char> buffer(8192, '\x5A');
    buffer[0] = '\0';
    const std::int32_t result = row.call == Call::kFull
                                    ? Korva().KvFindFull(row.callsign, buffer.data())
                                    : Korva().KvFindMgr(row.callsign, buffer.data());
    const std::string answer = buffer.data();
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(answer, row.result == 0 ? NotFound(title, query) : title + row.lines);
    EXPECT_EQ(buffer[answer.size() + 1], '\x5A') << "written past the NUL";

    korva_list* list = nullptr;
    ASSERT_EQ(korva_open(Dir(row.list).c_str(), &list), KORVA_OK);
    std::size_t length = 0;
    std::int32_t list_result = 0;
    std::fill(buffer.begin(), buffer.end(), '\x5A');
    EXPECT_EQ(korva_lookup(list, row.callsign,
                           row.call == Call::kFull ? KORVA_FULL : KORVA_BRIEF,
                           buffer.data(), buffer.size(), &length, &list_result),
              KORVA_OK);
    korva_close(list);
    EXPECT_EQ(list_result, result);
    EXPECT_EQ(std::string(buffer.data(), length), answer);
    EXPECT_EQ(buffer[length + 1], '\x5A') << "written past the NUL";
  }
}

}  // namespace
}  // namespace korva
