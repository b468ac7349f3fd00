// SPDX-License-Identifier: MIT
// A whole lookup over a catalogue, an overlay and a callsign taken from the
// fuzz input, through the in-memory file system.
//
// Beyond the sanitizers, every lookup must end with a result the interface
// knows and that agrees with the text written, an answer whose length is
// bounded by the files' sizes, every file closed again, and a number of
// reads bounded by the overlay's size: the library runs inside other
// people's programs, and a hostile data file may make it answer nonsense
// but never hang, bloat or crash it. A second lookup answers as the same
// state without what the readers keep of the last catalogue and header
// (a cache, never seen from outside) answers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/library_state.h"
#include "fuzz/fuzz_input.h"
#include "lookup/lookup_driver.h"
#include "tests/support/memory_platform.h"

namespace {

using korva::fuzzing::Fail;

// Answer bytes the library has not written keep this value, so that the
// written text is found even when route texts hold NUL characters: the
// last byte written is the terminating NUL.
const unsigned char kUnwritten = 0xA5;
const std::size_t kGuard = 64;

// Each answer line comes from at least one index entry that lies within the
// file (13 bytes) or is one of the few fixed lines around them; no line is
// longer than an @-line around a 63-character text.
std::size_t AnswerBound(const korva::fuzzing::LookupInput& input) {
  std::size_t lines = 8 + input.overlay.size() / 13;
  return 512 + input.catalogue.size() + input.callsign.size() + 128 * lines;
}

// Header, search and composition together: a few dozen reads plus a
// bounded number per 9 bytes the file holds.
std::size_t ReadBound(const korva::fuzzing::LookupInput& input) {
  return 1000 + 4 * (input.overlay.size() / 9);
}

std::size_t CountLineEnds(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2))
    ++count;
  return count;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool EndsWith(const std::string& text, const char* suffix) {
  std::size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

void CheckAnswer(std::int32_t result, const std::string& answer) {
  if (result < -1) Fail("result out of range", result);
  if (StartsWith(answer, "Korva QSL Manager List, Issue ")) {
    std::size_t line_ends = CountLineEnds(answer);
    if (!EndsWith(answer, "\r\n")) Fail("answer not ended by a line end", result);
    if (result == -1 && line_ends != 2) Fail("-1 with other than one line", line_ends);
    if (result == 0 && line_ends < 3) Fail("not found without its two lines", line_ends);
    if (result >= 1 && static_cast<std::size_t>(result) != line_ends - 1)
      Fail("result is not the number of lines", result);
  } else if (result == 301) {
    if (!StartsWith(answer, "KORVA DATABASE NOT FOUND: ")) Fail("301 text", 0);
  } else if (result == 302) {
    if (!EndsWith(answer, " missing or corrupt.\r\n")) Fail("302 text", 0);
  } else if (result == 303) {
    if (answer != "No Callsign Entered!\r\n") Fail("303 text", 0);
  } else {
    Fail("answer without its title line", result);
  }
}

void LookUp(korva::LibraryState& state, const korva::fuzzing::LookupInput& input,
            bool full, char* answer, korva::testing::MemoryFileSystem& fs) {
  std::size_t bound = AnswerBound(input);
  std::memset(answer, kUnwritten, bound + kGuard);
  std::strcpy(answer, full ? "FULL LOOKUP" : "");
  std::size_t reads_before = fs.reads.size();

  std::int32_t result = korva::LookUpCallsign(state, input.callsign.c_str(), answer);

  if (fs.open_files != 0) Fail("files left open", fs.open_files);
  std::size_t reads = fs.reads.size() - reads_before;
  if (reads > ReadBound(input)) Fail("more reads than the file justifies", reads);
  for (std::size_t i = bound; i < bound + kGuard; ++i)
    if (static_cast<unsigned char>(answer[i]) != kUnwritten)
      Fail("answer longer than the files allow", static_cast<long long>(i));
  std::size_t end = bound;
  while (end > 0 && static_cast<unsigned char>(answer[end - 1]) == kUnwritten) --end;
  if (end == 0 || answer[end - 1] != '\0') Fail("answer not terminated", 0);
  CheckAnswer(result, std::string(answer, end - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  korva::fuzzing::LookupInput input =
      korva::fuzzing::SplitLookupInput(data, size);
  // The callsign crosses the boundary as a NUL-terminated text.
  input.callsign = input.callsign.c_str();

  korva::testing::MemoryFileSystem fs;
  korva::fuzzing::PlaceLookupFiles(input, fs);
  korva::testing::MemoryPlatform platform(fs);
  // A newly loaded library's state.
  korva::LibraryState state;
  state.DatabaseDir = korva::fuzzing::kDataDir;

  // Large enough for any bound below, allocated once: ASan still sees a
  // write past its end.
  std::size_t capacity = AnswerBound(input) + kGuard;
  static std::string storage;
  if (storage.size() < capacity) storage.resize(capacity);
  char* answer = &storage[0];

  bool full = (input.flags & korva::fuzzing::kFullMode) != 0;
  LookUp(state, input, full, answer, fs);
  // A second lookup starts from the state the first one left: the record
  // buffers and header fields of a hostile file must not poison it.
  if (input.flags & korva::fuzzing::kSecondLookup) {
    korva::LibraryState forgetful = state;
    forgetful.LastCatalogue = korva::CatalogueReading();
    forgetful.LastHeader = korva::HeaderReading();
    LookUp(forgetful, input, !full, answer, fs);
    const std::string forgetful_answer(answer, AnswerBound(input));
    LookUp(state, input, !full, answer, fs);
    if (std::string(answer, AnswerBound(input)) != forgetful_answer)
      Fail("a second lookup answers otherwise than without the kept reads", 0);
    for (int j = 0; j < 19; ++j)
      if (state.Overlay.Header[j] != forgetful.Overlay.Header[j])
        Fail("a second lookup leaves another header field", j);
    if (std::memcmp(state.Buffers.BlockBuf, forgetful.Buffers.BlockBuf, 56) != 0 ||
        std::memcmp(state.Buffers.EntryBuf, forgetful.Buffers.EntryBuf, 13) != 0 ||
        std::memcmp(state.Buffers.ShortBuf, forgetful.Buffers.ShortBuf, 9) != 0 ||
        state.Overlay.CharBase != forgetful.Overlay.CharBase ||
        state.Overlay.EntryCount != forgetful.Overlay.EntryCount ||
        state.IssueText != forgetful.IssueText)
      Fail("a second lookup leaves another state", 0);
  }
  return 0;
}
