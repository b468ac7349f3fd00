// SPDX-License-Identifier: MIT
// korva_routes on a packed list on disk, as a host reaches it: natively
// through libkorva.so, in the 64-bit Windows build through KORVA64.DLL
// under Wine (the 32-bit build links the interface statically). The
// records, their order for a QSO date, the base call, and the room: sizes
// reported, KORVA_TOOSMALL, nothing written past the room.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/korva_list.h"
#include "pack/packer.h"
#include "tests/support/scratch_directory.h"

namespace korva {
namespace {

const char kList[] =
    "issue: 9\n"
    "label: Routes\n"
    "VP2ETN  K1XYZ   [until 2009-05-22]\n"
    "VP2ETN  JN1RVS  [from 2009-05-23]\n"
    "VP2ETN  LOTW or eQSL\n"
    "K1ABC   W1XYZ - direct only\n"
    "DD5PX   H\n"
    "W1AW    @ BUREAU\n"
    "VP2E    QSL via VP2EE\n"
    "QA1AA   See QRZ.com\n";

class ListRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> errors;
    ASSERT_TRUE(pack::PackRouteListText(kList, "routes.txt", scratch_.path(), errors))
        << (errors.empty() ? "" : errors[0]);
    ASSERT_EQ(korva_open(scratch_.path().c_str(), &list_), KORVA_OK);
  }
  void TearDown() override { korva_close(list_); }

  // The routes as "kind manager methods since from until valid number text".
  std::vector<std::string> Routes(const char* call, const char* date, unsigned flags,
                                  korva_routes_answer& answer) {
    std::vector<char> room(4096);
    EXPECT_EQ(korva_routes(list_, call, date, flags, room.data(), room.size(), &answer),
              KORVA_OK);
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < answer.count; ++i) {
      const korva_route& r = answer.routes[i];
      shown.push_back(std::to_string(r.kind) + "|" + r.manager + "|" +
                      std::to_string(r.methods) + "|" + std::to_string(r.since) + "|" +
                      r.from + "|" + r.until + "|" + std::to_string(r.valid) + "|" +
                      std::to_string(r.number) + "|" + r.text);
    }
    callsign_ = answer.callsign ? answer.callsign : "<null>";
    return shown;
  }

  testing::ScratchDirectory scratch_;
  korva_list* list_ = nullptr;
  std::string callsign_;
};

TEST_F(ListRoutes, RecordsOfEachKind) {
  korva_routes_answer a;
  EXPECT_EQ(Routes("vp2etn ", nullptr, 0, a),
            (std::vector<std::string>{"0|K1XYZ|0|0||2009-05-22|1|1|",
                                      "0|JN1RVS|0|0|2009-05-23||1|2|",
                                      "5||24|0|||1|3|LOTW or eQSL"}));
  EXPECT_EQ(a.result, 3);
  EXPECT_EQ(a.inferred, 0);
  EXPECT_EQ(callsign_, "VP2ETN");
  // A one-line answer holding " - ": the same record, brief or full.
  EXPECT_EQ(Routes("K1ABC", nullptr, 0, a),
            (std::vector<std::string>{"0|W1XYZ|1|0|||1|1|direct only"}));
  EXPECT_EQ(Routes("DD5PX", nullptr, 0, a), (std::vector<std::string>{"1||0|0|||1|1|"}));
  EXPECT_EQ(Routes("W1AW", nullptr, 0, a), (std::vector<std::string>{"2||2|0|||1|1|BUREAU"}));
  EXPECT_EQ(Routes("QA1AA", nullptr, 0, a),
            (std::vector<std::string>{"5||0|0|||1|1|See QRZ.com"}));
  EXPECT_TRUE(Routes("QA9ZZ", nullptr, 0, a).empty());
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.routes, nullptr);
  EXPECT_EQ(callsign_, "QA9ZZ");
  EXPECT_TRUE(Routes("  ", nullptr, 0, a).empty());
  EXPECT_EQ(a.result, KORVA_RESULT_NOCALLSIGN);
}

TEST_F(ListRoutes, ValidOnTheDateFirstTheOthersMarked) {
  korva_routes_answer a;
  EXPECT_EQ(Routes("VP2ETN", "2010-01-01", 0, a),
            (std::vector<std::string>{"0|JN1RVS|0|0|2009-05-23||1|2|",
                                      "5||24|0|||1|3|LOTW or eQSL",
                                      "0|K1XYZ|0|0||2009-05-22|0|1|"}));
  EXPECT_EQ(Routes("VP2ETN", "2009-05-22", 0, a),
            (std::vector<std::string>{"0|K1XYZ|0|0||2009-05-22|1|1|",
                                      "5||24|0|||1|3|LOTW or eQSL",
                                      "0|JN1RVS|0|0|2009-05-23||0|2|"}));
  EXPECT_EQ(Routes("VP2ETN", "", 0, a).size(), 3u);
  for (const char* bad : {"2010-02-30", "2010-1-1", "today", "2010-01-01 "}) {
    korva_routes_answer untouched;
    untouched.count = 77;
    char room[512];
    EXPECT_EQ(korva_routes(list_, "VP2ETN", bad, 0, room, sizeof room, &untouched),
              KORVA_MISUSE)
        << bad;
    EXPECT_EQ(untouched.count, 77u);
  }
}

TEST_F(ListRoutes, TheBaseCallOnlyWhenAskedAndSaid) {
  korva_routes_answer a;
  EXPECT_TRUE(Routes("OZ/DD5PX", nullptr, 0, a).empty());
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(Routes("OZ/DD5PX", nullptr, KORVA_BASE_CALL, a),
            (std::vector<std::string>{"1||0|0|||1|1|"}));
  EXPECT_EQ(a.inferred, 1);
  EXPECT_EQ(callsign_, "DD5PX");
  EXPECT_EQ(Routes("k1abc/p", nullptr, KORVA_BASE_CALL, a).size(), 1u);
  EXPECT_EQ(callsign_, "K1ABC");
  // Both parts are callsigns of four characters: the later one first.
  EXPECT_EQ(Routes("VP2E/W1AW", nullptr, KORVA_BASE_CALL, a),
            (std::vector<std::string>{"2||2|0|||1|1|BUREAU"}));
  EXPECT_EQ(callsign_, "W1AW");
  // A callsign with an entry of its own is answered for itself.
  EXPECT_EQ(Routes("VP2E", nullptr, KORVA_BASE_CALL, a).size(), 1u);
  EXPECT_EQ(a.inferred, 0);
  // No part with an entry: the asked callsign's not-found.
  EXPECT_TRUE(Routes("OZ/QA9ZZ/P", nullptr, KORVA_BASE_CALL, a).empty());
  EXPECT_EQ(a.inferred, 0);
  EXPECT_EQ(callsign_, "OZ/QA9ZZ/P");
  EXPECT_EQ(korva_routes(list_, "OZ/DD5PX", nullptr, 2, nullptr, 0, &a), KORVA_MISUSE);
}

// Every room size from 0 to what the answer needs, at every offset within
// an alignment: KORVA_TOOSMALL below it with the same sizes reported, never
// a byte written outside the room.
TEST_F(ListRoutes, TheRoomIsRespected) {
  korva_routes_answer asked;
  ASSERT_EQ(korva_routes(list_, "VP2ETN", "2010-01-01", 0, nullptr, 0, &asked), KORVA_TOOSMALL);
  EXPECT_EQ(asked.count, 3u);
  EXPECT_EQ(asked.result, 3);
  EXPECT_EQ(asked.routes, nullptr);
  EXPECT_EQ(asked.callsign, nullptr);
  const std::size_t needed = asked.size;
  for (std::size_t offset = 0; offset < alignof(korva_route); ++offset) {
    for (std::size_t size = 0; size <= needed; ++size) {
      std::vector<char> memory(needed + 64, '\x5A');
      char* room = memory.data() + 16 + offset;
      korva_routes_answer a;
      const int status = korva_routes(list_, "VP2ETN", "2010-01-01", 0, room, size, &a);
      EXPECT_EQ(a.size, needed);
      for (std::size_t i = 0; i < memory.size(); ++i) {
        const bool inside = i >= 16 + offset && i < 16 + offset + size;
        if (!inside || status != KORVA_OK) {
          ASSERT_EQ(memory[i], '\x5A') << "size " << size << " offset " << offset << " byte " << i;
        }
      }
      if (size == needed) {
        ASSERT_EQ(status, KORVA_OK) << offset;
      }
      if (status == KORVA_OK) {
        ASSERT_EQ(a.count, 3u);
        EXPECT_STREQ(a.routes[0].manager, "JN1RVS");
        EXPECT_STREQ(a.routes[2].until, "2009-05-22");
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.routes) % alignof(korva_route), 0u);
      } else {
        ASSERT_EQ(status, KORVA_TOOSMALL);
      }
    }
  }
  korva_routes_answer a;
  EXPECT_EQ(korva_routes(nullptr, "X", nullptr, 0, nullptr, 0, &a), KORVA_MISUSE);
  EXPECT_EQ(korva_routes(list_, "X", nullptr, 0, nullptr, 0, nullptr), KORVA_MISUSE);
  EXPECT_EQ(korva_routes(list_, "X", nullptr, 0, nullptr, 8, &a), KORVA_MISUSE);
  EXPECT_EQ(korva_list_version(), 1002000);
}

}  // namespace
}  // namespace korva
