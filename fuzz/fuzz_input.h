// SPDX-License-Identifier: MIT
// How the harnesses cut one fuzz input into the files and values they hand
// the library, and the inverse that the seed maker uses.
//
// A lookup input is
//   byte 0        flags: bit 0 full mode, bit 1 a second lookup afterwards
//   bytes 1-2     catalogue length, little-endian
//   byte 3        callsign length
//   then the catalogue bytes, the callsign bytes and, for the rest of the
//   input, the overlay bytes.
// An overlay input is seven little-endian 32-bit values (CharBase,
// HeaderLast, EntryCount, TextBase, ShortBase, HeaderBase, an entry number)
// followed by the overlay bytes.
// Lengths running past the end of the input take what is there, so every
// input means something.
#ifndef KORVA_FUZZ_FUZZ_INPUT_H_
#define KORVA_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/memory_platform.h"

namespace korva {
namespace fuzzing {

const std::uint8_t kFullMode = 1;
const std::uint8_t kSecondLookup = 2;

struct LookupInput {
  std::uint8_t flags = 0;
  std::string catalogue;
  std::string callsign;
  std::string overlay;
};

struct OverlayInput {
  std::int32_t CharBase = 0;
  std::int32_t HeaderLast = 0;
  std::int32_t EntryCount = 0;
  std::int32_t TextBase = 0;
  std::int32_t ShortBase = 0;
  std::int32_t HeaderBase = 0;
  std::int32_t EntryNo = 0;
  std::string overlay;
};

LookupInput SplitLookupInput(const std::uint8_t* data, std::size_t size);
std::string JoinLookupInput(const LookupInput& input);

OverlayInput SplitOverlayInput(const std::uint8_t* data, std::size_t size);
std::string JoinOverlayInput(const OverlayInput& input);

// The data directory the harnesses put their files in.
extern const char kDataDir[];

// Puts the catalogue and the overlay of issue `issue_text` into `fs` under
// kDataDir. The overlay goes by the name the catalogue's issue gives it.
void PlaceLookupFiles(const LookupInput& input, testing::MemoryFileSystem& fs);

// Reports a broken invariant and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what, long long detail);

}  // namespace fuzzing
}  // namespace korva

#endif  // KORVA_FUZZ_FUZZ_INPUT_H_
