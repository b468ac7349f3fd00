// SPDX-License-Identifier: MIT
// The answer a list composes in its own room (AnswerText, the title kept
// in place between lookups, the " - " rule rewritten in place) against
// the answer made the way the library made it before: the title, the
// route lines of ComposeRouteText, the " - " rule on a copy (a one-line
// answer cut at the first " - " in brief mode, every " - " split off in
// full mode) and the count of its lines. Many made-up lists, read in
// place and through the file, brief and full, with the exports' own
// composition (AnswerCallsign into a std::string) as a third opinion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "data/overlay_reader.h"
#include "lookup/answer_text.h"
#include "lookup/callsign_search.h"
#include "lookup/lookup_driver.h"
#include "lookup/route_text.h"
#include "tests/support/hand_packed_overlay.h"
#include "tests/support/memory_platform.h"
#include "tests/unit/open_overlay_fixture.h"

namespace korva {
namespace {

std::size_t ReferenceLineEnds(const std::string& text, std::size_t from) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\r\n", from); at != std::string::npos;
       at = text.find("\r\n", at + 2))
    ++count;
  return count;
}

struct Made {
  std::string text;
  std::int32_t result = 0;
};

// The old way, step by step, on std::string.
Made ReferenceAnswer(const OpenedOverlay& overlay, const std::string& title,
                     const std::string& call, bool full) {
  Made made;
  if (call.empty()) {
    made.text = "No Callsign Entered!\r\n";
    made.result = kErrNoCallsign;
    return made;
  }
  ReadBuffers buffers;
  std::int32_t entry = 0;
  std::string key;
  FindIndexEntry(overlay, buffers, call, entry, key);
  bool count_flag = false;
  if (!key.empty() && key[0] == '>') {
    key.erase(std::remove(key.begin(), key.end(), '>'), key.end());
    count_flag = true;
  }
  std::string lines;
  ComposeRouteText(overlay, buffers, call, key, entry, lines);
  const std::size_t dash = lines.find(" - ");
  if (dash != std::string::npos && ReferenceLineEnds(lines, 0) < 2) {
    if (full) {
      std::string split;
      std::size_t from = 0;
      for (std::size_t at = dash; at != std::string::npos; at = lines.find(" - ", from)) {
        split += lines.substr(from, at - from) + "\r\n";
        from = at + 3;
      }
      lines = split + lines.substr(from);
      count_flag = true;
    } else {
      lines = lines.substr(0, dash) + "\r\n";
      count_flag = false;
    }
  }
  made.text = title + lines;
  if (entry == 0) return made;
  const std::int64_t n = static_cast<std::int64_t>(ReferenceLineEnds(made.text, 0)) - 1;
  made.result = n == 1 && !count_flag ? -1 : static_cast<std::int32_t>(n);
  return made;
}

// A route text of blanks, words, dashes (some between blanks), "CB)",
// "H" and "PIRATE", up to `most` characters.
std::string MadeUpRoute(std::mt19937& random, std::size_t most) {
  static const char* const kPieces[] = {" - ", "-", " ", "VIA ", "W1AW", "(95CB)", "CB)",
                                        "H",   "PIRATE", "- ", " -", "K2", "  "};
  std::string text;
  for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n)
    text += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
  if (random() % 7 == 0) text = random() % 2 ? "H" : "PIRATE";
  if (text.size() > most) text.resize(most);
  return text;
}

class AnswerComposerTest : public testing::OpenOverlayTest {};

TEST_F(AnswerComposerTest, TheListsRoomAnswersAsTheOldComposition) {
  std::mt19937 random(2311);
  const char alphabet[] = "0123456789ABCDEFGHIJK/";
  for (int list = 0; list < 60; ++list) {
    SCOPED_TRACE(list);
    std::vector<std::string> keys;
    for (int n = 1 + static_cast<int>(random() % 200); n > 0; --n) {
      std::string k;
      for (std::size_t len = 1 + random() % 6; len > 0; --len)
        k += alphabet[random() % (sizeof alphabet - 1)];
      keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> entries, texts, shorts;
    for (const std::string& k : keys) {
      // Inline, short block, NOT via or text block; now and then a
      // continuation after it.
      for (int part = 0; part < (random() % 4 == 0 ? 2 : 1); ++part) {
        const std::string key = part == 0 ? k : k + ":";
        switch (random() % 4) {
          case 0: {
            const std::size_t room = 15 - std::min<std::size_t>(15, key.size());
            entries.push_back(key + "=" + MadeUpRoute(random, room));
            break;
          }
          case 1:
            shorts.push_back(MadeUpRoute(random, 12));
            entries.push_back(key + "<" + testing::Digits(static_cast<int>(shorts.size())));
            break;
          case 2:
            shorts.push_back(MadeUpRoute(random, 12));
            entries.push_back(key + "@" + testing::Digits(static_cast<int>(shorts.size())));
            break;
          default:
            texts.push_back(MadeUpRoute(random, 60));
            entries.push_back(key + ">" + testing::Digits(static_cast<int>(texts.size())));
        }
      }
    }
    const testing::HandOverlay built = testing::BuildOverlay("1", entries, texts, shorts);
    OpenFile(built.bytes, built.entry_count, built.text_base, built.short_base);
    std::vector<std::string> calls = keys;
    calls.push_back("");
    calls.push_back("QQ9QQ");
    const std::string title = list % 2 ? "Korva QSL Manager List, Issue 1, A - B\r\n"
                                       : "Korva QSL Manager List, Issue 1, \"x\r\ny\"\r\n";
    const std::size_t title_ends = ReferenceLineEnds(title, 0);
    AnswerText room;  // one room for the whole list, as a list keeps it
    for (int in_place = 0; in_place < 2; ++in_place) {
      if (in_place) AttachOverlayBytes(overlay_, built.bytes);
      ProbeCache cache;
      for (const std::string& call : calls) {
        for (const bool full : {false, true}) {
          SCOPED_TRACE(call + (full ? " full" : " brief") + (in_place ? " in place" : " file"));
          const Made want = ReferenceAnswer(overlay_, title, call, full);
          ReadBuffers buffers;
          std::string query;
          const std::int32_t result =
              AnswerCallsignUnder(overlay_, buffers, in_place ? &cache : nullptr, title,
                                  title_ends, call, full, query, room);
          EXPECT_EQ(std::string(room.data(), room.size()), want.text);
          EXPECT_EQ(result, want.result);
          ReadBuffers string_buffers;
          std::string text;
          EXPECT_EQ(AnswerCallsignUnder(overlay_, string_buffers, nullptr, title, title_ends,
                                        call, full, query, text),
                    want.result);
          EXPECT_EQ(text, want.text);
        }
      }
    }
    overlay_.Bytes = nullptr;  // the bytes end with this list
  }
}

}  // namespace
}  // namespace korva
