// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>

#include "data/catalogue.h"

namespace korva {
namespace fuzzing {
namespace {

// Cuts a count that runs past the end to what is left and moves `at` by the bytes really taken:
// with size 10, at 8 and count 5 it gives 2 bytes and leaves `at` at 10.
std::string Take(const std::uint8_t* data, std::size_t size, std::size_t& at,
                 std::size_t count) {
  // Must come before the subtraction: TakeLittleEndian can leave `at` beyond `size`, and the
  // unsigned `size - at` would then wrap to a huge count.
  if (at >= size) return std::string();
  if (count > size - at) count = size - at;
  std::string bytes(reinterpret_cast<const char*>(data) + at, count);
  at += count;
  return bytes;
}

// Bytes past the end count as zero, yet `at` still advances over them. The bytes 34 12 give
// 0x1234; if the input ends after 34, the value is 0x34.
std::uint32_t TakeLittleEndian(const std::uint8_t* data, std::size_t size,
                               std::size_t& at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i, ++at)
    if (at < size) value |= static_cast<std::uint32_t>(data[at]) << (8 * i);
  return value;
}

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The catalogue's issue as the library will read it, to name the overlay
// file the way the lookup will look for it.
std::string OverlayNameFor(const std::string& catalogue) {
  CatalogueValues values;
  ParseCatalogueText(catalogue, values);
  return OverlayFileName(values.IssueNumber);
}

}  // namespace

const char kDataDir[] = "C:\\KORVA\\";

LookupInput SplitLookupInput(const std::uint8_t* data, std::size_t size) {
  LookupInput input;
  std::size_t at = 0;
  input.flags = static_cast<std::uint8_t>(TakeLittleEndian(data, size, at, 1));
  std::size_t catalogue_size = TakeLittleEndian(data, size, at, 2);
  std::size_t callsign_size = TakeLittleEndian(data, size, at, 1);
  input.catalogue = Take(data, size, at, catalogue_size);
  input.callsign = Take(data, size, at, callsign_size);
  // Asking for `size` bytes is more than can remain, so Take cuts it to the whole rest.
  input.overlay = Take(data, size, at, size);
  return input;
}

// Splitting gives the same input back only while the catalogue has at most 65535 bytes and the
// callsign at most 255. A 256-byte callsign would be written with length 0, and its bytes would be
// read as overlay.
std::string JoinLookupInput(const LookupInput& input) {
  std::string out;
  PutLittleEndian(out, input.flags, 1);
  PutLittleEndian(out, static_cast<std::uint32_t>(input.catalogue.size()), 2);
  PutLittleEndian(out, static_cast<std::uint32_t>(input.callsign.size()), 1);
  return out + input.catalogue + input.callsign + input.overlay;
}

OverlayInput SplitOverlayInput(const std::uint8_t* data, std::size_t size) {
  OverlayInput input;
  std::size_t at = 0;
  // This order is the input format and must match the list in JoinOverlayInput.
  std::int32_t* fields[] = {&input.CharBase,  &input.HeaderLast,
                            &input.EntryCount, &input.TextBase,
                            &input.ShortBase,  &input.HeaderBase,
                            &input.EntryNo};
  for (std::int32_t* field : fields)
    *field = static_cast<std::int32_t>(TakeLittleEndian(data, size, at, 4));
  input.overlay = Take(data, size, at, size);
  return input;
}

std::string JoinOverlayInput(const OverlayInput& input) {
  std::string out;
  const std::int32_t fields[] = {input.CharBase,  input.HeaderLast,
                                 input.EntryCount, input.TextBase,
                                 input.ShortBase,  input.HeaderBase,
                                 input.EntryNo};
  // The cast keeps the bit pattern, so -1 is written as FF FF FF FF and is read back as -1.
  for (std::int32_t field : fields)
    PutLittleEndian(out, static_cast<std::uint32_t>(field), 4);
  return out + input.overlay;
}

void PlaceLookupFiles(const LookupInput& input, testing::MemoryFileSystem& fs) {
  fs.files[std::string(kDataDir) + kCatalogueName] = input.catalogue;
  fs.files[std::string(kDataDir) + OverlayNameFor(input.catalogue)] =
      input.overlay;
}

void Fail(const char* what, long long detail) {
  std::fprintf(stderr, "invariant broken: %s (%lld)\n", what, detail);
  std::abort();
}

}  // namespace fuzzing
}  // namespace korva
