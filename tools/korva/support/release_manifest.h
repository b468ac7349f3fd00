// SPDX-License-Identifier: MIT
// The manifest of a release, KORVA.MAN: what `korva release` writes beside
// a pair's two files and `korva update` reads back from a download. It is
// the one file the publisher signs (KORVA.SIG, release_keys.h); the pair's
// files are trusted through the sizes and SHA-256 digests it lists.
//
// Exactly these lines, in this order, each ended by one LF (no CR, no
// blank line, nothing after the last):
//
//   korva-release 1
//   issue 42
//   label December 2026
//   made 2026-12-25T23:30:00Z
//   tool 2.0.0
//   file KORMAN.REC 118 <SHA-256 of the file, 64 lowercase hex digits>
//   file KV42.OVL 90123 <SHA-256, 64 lowercase hex digits>
//   key 0123456789abcdef
//
// - "korva-release" and the format version; a reader refuses any version
//   but its own before reading further;
// - issue: decimal, an optional "-", no leading zero, within 32 bits;
// - label: the rest of the line after "label " as the catalogue holds it
//   (may be empty), bytes 32 to 126 and 128 to 255, at most 255 of them;
// - made: when the pair was made, UTC, to the second;
// - tool: the lowest tool version that can install the release,
//   MAJOR.MINOR.PATCH, each part decimal without leading zeros;
// - file: the catalogue first, then the overlay the issue names
//   (KV<issue>.OVL), each with its size in bytes (decimal, no leading zero;
//   the catalogue 40 bytes to 1 MiB, the overlay at most 4 GiB) and digest;
// - key: the id of the key that signs the manifest (16 lowercase hex
//   digits, release_keys.h).
// The whole file is at most kLargestManifest bytes.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_RELEASE_MANIFEST_H_
#define KORVA_TOOLS_KORVA_SUPPORT_RELEASE_MANIFEST_H_

#include <cstdint>
#include <string>
#include <vector>

namespace korva {
namespace tool {

const char kManifestName[] = "KORVA.MAN";
const char kSignatureName[] = "KORVA.SIG";
const int kManifestFormat = 1;
const std::size_t kLargestManifest = 4096;
const std::size_t kLargestManifestLabel = 255;
const std::int64_t kLargestReleasedOverlay = std::int64_t(1) << 32;

struct ReleasedFile {
  std::string name;      // a plain file name, no directory
  std::int64_t size = 0;
  std::string sha256;    // 32 raw bytes
};

struct ReleaseManifest {
  std::int32_t issue = 0;
  std::string label;
  std::string made;          // "YYYY-MM-DDTHH:MM:SSZ"
  std::string lowest_tool;   // "MAJOR.MINOR.PATCH"
  std::vector<ReleasedFile> files;  // the catalogue, then the overlay
  std::string key_id;        // 16 lowercase hex digits
};

// The manifest's bytes. The manifest must be one ParseReleaseManifest
// accepts (CheckReleaseManifest says so); false and `error` otherwise.
bool FormatReleaseManifest(const ReleaseManifest& manifest, std::string& bytes,
                           std::string& error);

// Reads the bytes of a manifest, every line checked; on failure `error`
// says which line and what is wrong with it ("line 3: ...") and `manifest`
// is left as it was.
bool ParseReleaseManifest(const std::string& bytes, ReleaseManifest& manifest,
                          std::string& error);

// Whether every field would be written as a reader accepts it.
bool CheckReleaseManifest(const ReleaseManifest& manifest, std::string& error);

// "YYYY-MM-DDTHH:MM:SSZ", a real date and time of day of the years 1970 to
// 9999 (leap seconds are not written). `seconds` is the time as seconds
// since 1970-01-01 UTC (format/made_time.h).
bool ParseUtcTime(const std::string& text, std::int64_t& seconds);
std::string FormatUtcTime(std::int64_t seconds);

// MAJOR.MINOR.PATCH, each decimal without leading zeros, each at most
// 99999; compared part by part.
bool ParseToolVersion(const std::string& text, int (&parts)[3]);
// -1, 0 or 1 as `a` is older than, the same as or newer than `b`; both
// must parse.
int CompareToolVersions(const std::string& a, const std::string& b);

// Lowercase hex of bytes, and back (false on any other character or an
// odd count).
std::string HexOf(const std::string& bytes);
bool BytesOfHex(const std::string& hex, std::string& bytes);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_RELEASE_MANIFEST_H_
