// SPDX-License-Identifier: MIT
// The packer's output held byte for byte: lists of several shapes packed,
// and a digest of each overlay and catalogue compared with the one the
// packer wrote before its stages were made faster. A change of any byte
// the packer writes shows here; one made on purpose records new digests
// (the test prints them) and says why in its commit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pack/overlay_builder.h"
#include "pack/packed_files.h"
#include "pack/route_list.h"
#include "pack/route_table.h"
#include "tests/support/callsign_generator.h"

namespace korva {
namespace {

using pack::PackedFiles;
using pack::RouteTable;

std::string Hex(std::uint64_t value) {
  std::string hex = "0x";
  for (int shift = 60; shift >= 0; shift -= 4) hex += "0123456789abcdef"[(value >> shift) & 15];
  return hex;
}

std::uint64_t Digest(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// A list as the tool reads it: text through the parser, so that its routes
// have lines (the packer then puts their bytes in key order).
RouteTable Parsed(const std::string& text) {
  RouteTable list;
  std::vector<std::string> errors;
  EXPECT_TRUE(pack::ParseRouteTable(std::string(text), "list", list, errors))
      << (errors.empty() ? "" : errors.front());
  return list;
}

RouteTable Generated(std::size_t callsigns, std::uint32_t seed, std::int32_t char_base) {
  RouteTable list = testing::GenerateRouteList(callsigns, seed);
  list.issue = 77;
  list.label = "Digest list";
  list.char_base = char_base;
  return list;
}

// Callsigns that the fast paths of the packer's sort treat apart: longer
// than ten bytes with the same ten first, lower case, shared prefixes,
// repeated routes, NOT-via and "- " routes, continuation neighbours, CR
// and CR LF line ends, a byte-order mark.
const char kAwkwardList[] =
    "\xEF\xBB\xBF# awkward\r\n"
    "issue: 9\r\n"
    "label: Awkward shapes\r\n"
    "\r\n"
    "AB1CDEFGHI/P    W1XYZ\r\n"
    "AB1CDEFGHI/M    direct to P.O. Box 12, Springfield\r\n"
    "AB1CDEFGHIJ     H\r\n"
    "AB1CDEFGHIJK    LOTW\r\n"
    "ab1cdefghijk    W2ABC\r\n"
    "k1abc           W1XYZ\n"
    "K1ABC           @ BUREAU\n"
    "K1ABC           LOTW\n"
    "K1ABC           W1XYZ\n"
    "K1ABC/P         - via the bureau only\n"
    "K1ABC/P         W3DEF\n"
    "K1ABC0          W4GHI\n"
    "K1AB            via K1ABCDE, Box 5, 12345 Town\n"
    "K1AB            via K1ABCDE, Box 5, 12345 Town\n"
    "K1A             @ W9ZZZ\r"
    "K1A             OQRS\r"
    "K1              H\r"
    "K               QSL via bureau\n"
    "VP2E/W1AW       VIA K1ABCDE\n"
    "VP2E/W1AW       W1AW\n"
    "DL1ABC          H\n"
    "DL1ABC/P        H\n"
    "DL1ABCD         direct, SASE + 2 IRC please\n"
    "3DA0ZZ          ZS6ABC\n"
    "9A/DL1ABC       DL1ABC\n";

struct Shape {
  const char* name;
  RouteTable (*make)();
  std::uint64_t overlay_digest;
  std::uint64_t catalogue_digest;
  std::size_t overlay_size;
};

const Shape kShapes[] = {
    {"awkward list, parsed", [] { return Parsed(kAwkwardList); },
     0xdf3fff43771f7059ull, 0x192cf3617beaaa09ull, 953},
    {"generated 1000, in memory", [] { return Generated(1000, 1, pack::kDefaultCharBase); },
     0x3db8d6571974ffeeull, 0xacdb43e84b9a6c42ull, 32606},
    {"generated 3000, other character base", [] { return Generated(3000, 3, 30); },
     0xd9aa9d59f5459aa0ull, 0x8861649595cb844bull, 91484},
    {"generated 20000, parsed",
     [] { return Parsed(pack::FormatRouteList(Generated(20000, 7, pack::kDefaultCharBase))); },
     0x313c795375d46af7ull, 0xbc636767b896589dull, 618983},
    {"generated 60000, in memory", [] { return Generated(60000, 11, pack::kDefaultCharBase); },
     0xd16cc4a3adb2f2fbull, 0xb07165dcaf0e79d0ull, 1830563},
};

TEST(PackOutputDigest, EveryShapePacksToTheBytesItDidBefore) {
  for (const Shape& shape : kShapes) {
    RouteTable list = shape.make();
    PackedFiles files;
    std::vector<std::string> errors;
    ASSERT_TRUE(pack::BuildDataFiles(std::move(list), "list", files, errors))
        << shape.name << ": " << (errors.empty() ? "" : errors.front());
    const std::uint64_t overlay = Digest(files.overlay), catalogue = Digest(files.catalogue);
    std::printf("    %s: %sull, %sull, %s\n", shape.name, Hex(overlay).c_str(),
                Hex(catalogue).c_str(), std::to_string(files.overlay.size()).c_str());
    EXPECT_EQ(files.overlay.size(), shape.overlay_size) << shape.name;
    EXPECT_EQ(overlay, shape.overlay_digest) << shape.name;
    EXPECT_EQ(catalogue, shape.catalogue_digest) << shape.name;
  }
}

}  // namespace
}  // namespace korva
