// SPDX-License-Identifier: MIT
// Made-up route lists of any size, for benchmarks, seed corpora and tests.
#ifndef KORVA_TESTS_SUPPORT_CALLSIGN_GENERATOR_H_
#define KORVA_TESTS_SUPPORT_CALLSIGN_GENERATOR_H_

#include <cstddef>
#include <cstdint>

#include "pack/route_table.h"

namespace korva {
namespace testing {

// A list of `callsigns` distinct fictional but plausible callsigns (prefix,
// digit, suffix; some portable or operating abroad, "DL1ABC/P",
// "VP2E/W1AW"), in random order, each with one to three routes: manager
// callsigns, bureau and direct routes, home calls ("H"), postal addresses
// that need text blocks, and a few NOT-via routes. The same seed gives the
// same list. Every list it makes packs: its routes fit their entries and
// use far fewer than the 262144 blocks each pool can address, up to many
// millions of callsigns. Each route's callsign and text are appended to
// the table's bytes; its line is 0.
pack::RouteTable GenerateRouteList(std::size_t callsigns, std::uint32_t seed);

}  // namespace testing
}  // namespace korva

#endif  // KORVA_TESTS_SUPPORT_CALLSIGN_GENERATOR_H_
