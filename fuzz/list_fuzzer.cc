// SPDX-License-Identifier: MIT
// The handle interface over a catalogue, an overlay and a callsign taken
// from the fuzz input (the lookup harness's input format), through the
// in-memory file system.
//
// A list that opens must answer byte for byte what the exports' driver
// answers as the first lookup of a freshly loaded library, never write past
// the buffer it is given (its size comes from the input too), report the
// size it needs when the buffer is short, and leave nothing open once
// closed; a list that does not open must hold nothing. No file may be
// created, changed or deleted either way.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/korva_list.h"
#include "data/library_state.h"
#include "fuzz/fuzz_input.h"
#include "lookup/lookup_driver.h"
#include "tests/support/memory_platform.h"

namespace {

using korva::fuzzing::Fail;

const unsigned char kUnwritten = 0xA5;
const std::size_t kGuard = 64;
// Input flag bits beyond the lookup harness's two.
const std::uint8_t kReadNotMapped = 4;  // the system refuses to map the overlay
const std::uint8_t kSmallBuffers = 8;   // buffers of 0 to 255 bytes

// What the exports' driver answers for the same files as the first lookup
// after the library is loaded.
void ExportsAnswer(const korva::fuzzing::LookupInput& input, bool full, std::int32_t& result,
                   std::string& text) {
  korva::LibraryState state;
  state.DatabaseDir = korva::fuzzing::kDataDir;
  const std::size_t bound =
      512 + input.catalogue.size() + input.callsign.size() + 128 * (8 + input.overlay.size() / 13);
  std::vector<char> answer(bound + kGuard, static_cast<char>(kUnwritten));
  answer[0] = '\0';
  result = full ? korva::LookUpCallsignFull(state, input.callsign.c_str(), answer.data())
                : korva::LookUpCallsign(state, input.callsign.c_str(), answer.data());
  std::size_t end = answer.size();
  while (end > 0 && static_cast<unsigned char>(answer[end - 1]) == kUnwritten) --end;
  text.assign(answer.data(), end > 0 ? end - 1 : 0);
}

void LookUpThroughList(korva_list* list, const korva::fuzzing::LookupInput& input, bool full,
                       std::size_t size) {
  std::vector<char> buffer(size + kGuard, static_cast<char>(kUnwritten));
  std::size_t length = 0;
  std::int32_t result = 0;
  const int status = korva_lookup(list, input.callsign.c_str(), full ? KORVA_FULL : KORVA_BRIEF,
                                  buffer.data(), size, &length, &result);
  for (std::size_t i = size; i < buffer.size(); ++i)
    if (static_cast<unsigned char>(buffer[i]) != kUnwritten)
      Fail("a byte written past the buffer", static_cast<long long>(i));
  std::int32_t wanted_result = 0;
  std::string wanted;
  ExportsAnswer(input, full, wanted_result, wanted);
  // A list opens what the exports read: they cannot refuse the same files.
  if ((wanted_result == 301 || wanted_result == 302) && wanted.compare(0, 6, "Korva ") != 0)
    Fail("the exports refuse files a list opened", wanted_result);
  if (status == KORVA_TOOSMALL) {
    if (length + 1 <= size) Fail("too small, yet the answer fits", static_cast<long long>(length));
    if (size > 0 && buffer[0] != '\0') Fail("a short buffer not emptied", 0);
    for (std::size_t i = 1; i < size; ++i)
      if (static_cast<unsigned char>(buffer[i]) != kUnwritten)
        Fail("a short buffer written beyond its first byte", static_cast<long long>(i));
  } else if (status == KORVA_OK) {
    if (length + 1 > size) Fail("an answer longer than the buffer", static_cast<long long>(length));
    if (buffer[length] != '\0') Fail("answer not terminated", static_cast<long long>(length));
  } else {
    Fail("lookup status", status);
  }
  if (result != wanted_result || length != wanted.size())
    Fail("result or length differs from the exports'", result);
  if (status == KORVA_OK && std::memcmp(buffer.data(), wanted.data(), length) != 0)
    Fail("answer differs from the exports'", result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korva::fuzzing::LookupInput input = korva::fuzzing::SplitLookupInput(data, size);
  input.callsign = input.callsign.c_str();

  korva::testing::MemoryFileSystem fs;
  korva::fuzzing::PlaceLookupFiles(input, fs);
  fs.refuse_maps = (input.flags & kReadNotMapped) != 0;
  korva::testing::MemoryPlatform platform(fs);
  const auto files_before = fs.files;

  korva_list* list = reinterpret_cast<korva_list*>(&fs);
  const int opened = korva_open(korva::fuzzing::kDataDir, &list);
  if (opened != KORVA_OK) {
    if (list != nullptr) Fail("a failed open handed out a list", opened);
    if (fs.open_files + fs.open_views != 0) Fail("a failed open left files open", opened);
  } else {
    // A buffer of a size from the input: small ones meet KORVA_TOOSMALL.
    const std::size_t small = input.callsign.empty() ? 0 : static_cast<unsigned char>(input.callsign[0]);
    const std::size_t buffer_size = (input.flags & kSmallBuffers) ? small : 1 << 16;
    const bool full = (input.flags & korva::fuzzing::kFullMode) != 0;
    LookUpThroughList(list, input, full, buffer_size);
    if (input.flags & korva::fuzzing::kSecondLookup) LookUpThroughList(list, input, !full, 1 << 16);
    korva_close(list);
    if (fs.open_files + fs.open_views != 0) Fail("a closed list left files open", 0);
  }
  if (fs.files != files_before) Fail("a file was created, changed or deleted", 0);
  return 0;
}
