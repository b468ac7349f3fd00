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

bool InRoom(const char* text, const char* room, std::size_t size) {
  return text >= room && text < room + size && std::memchr(text, 0, room + size - text);
}

// korva_routes into a room of `size` bytes (at an odd address, so that
// the records' alignment is tried), the same callsign as a portable call's
// base call too: nothing written outside the room, an untouched room when
// it is too small, every record and text inside it when it fits, and a
// result that agrees with the lookup's.
void RoutesThroughList(korva_list* list, const korva::fuzzing::LookupInput& input,
                       std::size_t size) {
  std::vector<char> memory(size + 2 * kGuard, static_cast<char>(kUnwritten));
  char* room = memory.data() + kGuard + 1;
  korva_routes_answer answer;
  const unsigned flags = (input.flags & korva::fuzzing::kFullMode) ? KORVA_BASE_CALL : 0u;
  const int status = korva_routes(list, input.callsign.c_str(), nullptr, flags, room,
                                  size, &answer);
  for (std::size_t i = 0; i < memory.size(); ++i) {
    const bool inside = memory.data() + i >= room && memory.data() + i < room + size;
    if ((!inside || status != KORVA_OK) && static_cast<unsigned char>(memory[i]) != kUnwritten)
      Fail("korva_routes wrote outside its room, or into a room too small", static_cast<long long>(i));
  }
  // The size reported holds the answer wherever the room lies.
  if (status == KORVA_TOOSMALL) {
    if (answer.size <= size) Fail("too small, yet as large as the size reported", static_cast<long long>(size));
    return;
  }
  if (status != KORVA_OK) Fail("korva_routes status", status);
  if (!InRoom(answer.callsign, room, size)) Fail("the callsign lies outside the room", 0);
  if ((answer.count == 0) != (answer.routes == nullptr)) Fail("routes and count disagree", 0);
  if (answer.result != KORVA_RESULT_NOCALLSIGN && answer.result != static_cast<std::int32_t>(answer.count))
    Fail("result and count disagree", answer.result);
  for (std::size_t i = 0; i < answer.count; ++i) {
    const korva_route& r = answer.routes[i];
    if (reinterpret_cast<const char*>(&r) < room ||
        reinterpret_cast<const char*>(&r + 1) > room + size)
      Fail("a record lies outside the room", static_cast<long long>(i));
    for (const char* text : {r.manager, r.from, r.until, r.text})
      if (!InRoom(text, room, size)) Fail("a route's text lies outside the room", static_cast<long long>(i));
    if (r.kind < KORVA_ROUTE_VIA || r.kind > KORVA_ROUTE_TEXT || r.valid != 1)
      Fail("a record out of its ranges", r.kind);
  }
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
    RoutesThroughList(list, input, buffer_size);
    korva_close(list);
    if (fs.open_files + fs.open_views != 0) Fail("a closed list left files open", 0);
  }
  if (fs.files != files_before) Fail("a file was created, changed or deleted", 0);
  return 0;
}
