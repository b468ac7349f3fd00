// SPDX-License-Identifier: MIT
#include "tools/korva/support/release_manifest.h"

#include <cstdio>

#include "format/catalogue_grammar.h"
#include "format/made_time.h"

namespace korva {
namespace tool {
namespace {

// Turns a release manifest into text and back, with both directions held to the same field rules.
// Reading splits the bytes into lines, takes each by its fixed place and key word, and fills a
// private copy that reaches the caller only when the last line has passed. Writing runs the field
// checks first and then prints the lines in that same order. The small predicates and number
// parsers serve both directions and accept one spelling of a value, so a manifest that is read and
// written again comes out the same.
const char kFormatTag[] = "korva-release";
const std::size_t kDigestHexDigits = 64;
const std::size_t kKeyIdHexDigits = 16;
const std::int64_t kSmallestCatalogue = 40;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// Decimal digits, no leading zero (but "0" itself), at most `most` digits.
bool ParseDecimal(const std::string& text, std::size_t most, std::int64_t& value) {
  // The length limit comes before the arithmetic, so `number` cannot overflow: callers allow at
  // most 11 digits, and an int64 holds any 18. `value` is written only on success.
  if (text.empty() || text.size() > most || (text.size() > 1 && text[0] == '0')) return false;
  std::int64_t number = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    number = number * 10 + (c - '0');
  }
  value = number;
  return true;
}

// Takes an optional minus and up to 10 digits. The sign is applied in 64 bits, so -2147483648 is
// accepted while 2147483648 fails the range check. A lone "-" leaves no digits, which ParseDecimal
// refuses.
bool ParseIssue(const std::string& text, std::int32_t& issue) {
  const bool negative = !text.empty() && text[0] == '-';
  std::int64_t magnitude = 0;
  if (!ParseDecimal(negative ? text.substr(1) : text, 10, magnitude)) return false;
  // "-0" would be a second spelling of issue 0.
  if (negative && magnitude == 0) return false;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  issue = static_cast<std::int32_t>(value);
  return true;
}

// The parameter must be unsigned: in a signed char the bytes from 128 up are negative and would
// fail the test against 32. ParseReleaseManifest applies this rule to whole lines, not just to the
// label.
bool LabelByteAllowed(unsigned char c) { return c >= 32 && c != 127; }

// An LF inside a label would start a new line in the written manifest, so the byte rule also
// protects the line structure.
bool LabelAllowed(const std::string& label) {
  if (label.size() > kLargestManifestLabel) return false;
  for (char c : label)
    if (!LabelByteAllowed(static_cast<unsigned char>(c))) return false;
  return true;
}

bool KeyIdAllowed(const std::string& id) {
  if (id.size() != kKeyIdHexDigits) return false;
  for (char c : id)
    if (!IsLowerHex(c)) return false;
  return true;
}

// One line of the manifest: its words taken apart as the line's key
// demands. `rest` is what follows "KEY ".
bool SplitKey(const std::string& line, const char* key, std::string& rest) {
  // The space belongs to the prefix, so "label " gives an empty rest but "label" alone is refused.
  // On a mismatch `rest` stays as it was.
  const std::string prefix = std::string(key) + " ";
  if (line.compare(0, prefix.size(), prefix) != 0) return false;
  rest = line.substr(prefix.size());
  return true;
}

// Cuts the line at its two spaces. In "KORMAN.REC 118 DIGEST" they stand at 10 and 14, so the size
// is the 14 - 10 - 1 = 3 characters from 11. Whether the name and size are the right ones is left
// to CheckFile.
bool ParseFileLine(const std::string& rest, ReleasedFile& file, std::string& problem) {
  const std::size_t first = rest.find(' ');
  // With no first space npos is handed on, so one test below covers either space missing.
  const std::size_t second = first == std::string::npos ? first : rest.find(' ', first + 1);
  if (second == std::string::npos || rest.find(' ', second + 1) != std::string::npos) {
    problem = "a file line is 'file NAME SIZE SHA256'";
    return false;
  }
  file.name = rest.substr(0, first);
  std::int64_t size = 0;
  // Eleven digits leave room for the largest overlay, 4294967296, and for somewhat larger sizes,
  // which CheckFile then refuses with a message that gives the limits.
  if (!ParseDecimal(rest.substr(first + 1, second - first - 1), 11, size)) {
    problem = "the size of " + file.name + " is no decimal number";
    return false;
  }
  file.size = size;
  const std::string hex = rest.substr(second + 1);
  // BytesOfHex takes any even count of digits, so the length needs its own test.
  if (hex.size() != kDigestHexDigits || !BytesOfHex(hex, file.sha256)) {
    problem = "the SHA-256 of " + file.name + " is not 64 lowercase hex digits";
    return false;
  }
  return true;
}

// What a file line must hold, once read: the name the manifest's place
// and issue demand, and a size the tool can install.
bool CheckFile(const ReleasedFile& file, std::size_t place, std::int32_t issue,
               std::string& problem) {
  // The overlay's name is derived from the issue, so the issue must be known before the files are
  // checked.
  const std::string expected = place == 0 ? std::string(kCatalogueName) : OverlayFileName(issue);
  if (file.name != expected) {
    problem = "file " + std::to_string(place + 1) + " must be " + expected + ", not '" +
              file.name + "'";
    return false;
  }
  // An overlay of 0 bytes passes; a catalogue below 40 does not.
  const std::int64_t smallest = place == 0 ? kSmallestCatalogue : 0;
  const std::int64_t largest = place == 0 ? kLargestCatalogue : kLargestReleasedOverlay;
  if (file.size < smallest || file.size > largest) {
    problem = file.name + " has " + std::to_string(file.size) + " bytes; it may have " +
              std::to_string(smallest) + " to " + std::to_string(largest);
    return false;
  }
  // ParseFileLine yields 32 bytes already; this test matters for a manifest filled in by a caller
  // who wants it written.
  if (file.sha256.size() != 32) {
    problem = "the SHA-256 of " + file.name + " is not 32 bytes";
    return false;
  }
  return true;
}

// Returns false in all cases, so a parsing step can report and leave in one statement. `line`
// counts from 1.
bool Fail(std::string& error, std::size_t line, const std::string& problem) {
  error = "line " + std::to_string(line) + ": " + problem;
  return false;
}

}  // namespace

std::string HexOf(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // Without the unsigned byte a negative char would index before kDigits. 0xAB gives 10 and 11,
    // hence "ab".
    const unsigned char byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// Decodes into a local string, so `bytes` is unchanged on failure. Empty text succeeds with no
// bytes. "a7" becomes 10 * 16 + 7 = 167.
bool BytesOfHex(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (!IsLowerHex(hex[i]) || !IsLowerHex(hex[i + 1])) return false;
    auto value = [](char c) { return IsDigit(c) ? c - '0' : c - 'a' + 10; };
    out += static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1]));
  }
  bytes.swap(out);
  return true;
}

bool ParseUtcTime(const std::string& text, std::int64_t& seconds) {
  return ParseMadeTime(text, seconds);
}

std::string FormatUtcTime(std::int64_t seconds) { return MadeTimeText(seconds); }

bool ParseToolVersion(const std::string& text, int (&parts)[3]) {
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? text.find('.', start) : text.size();
    if (end == std::string::npos) return false;
    std::int64_t value = 0;
    if (!ParseDecimal(text.substr(start, end - start), 5, value)) return false;
    parts[i] = static_cast<int>(value);
    start = end + 1;
  }
  return true;
}

// Compares numbers, not text: 2.10.0 is newer than 2.9.3 because 10 > 9. Parsing results are not
// looked at and unread parts stay 0, so the order means something only for versions that parse.
int CompareToolVersions(const std::string& a, const std::string& b) {
  int left[3] = {0, 0, 0}, right[3] = {0, 0, 0};
  ParseToolVersion(a, left);
  ParseToolVersion(b, right);
  for (int i = 0; i < 3; ++i)
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  return 0;
}

bool CheckReleaseManifest(const ReleaseManifest& manifest, std::string& error) {
  std::int64_t seconds = 0;
  int version[3];
  if (!LabelAllowed(manifest.label)) {
    error = "the label holds a control byte or has more than 255 bytes";
    return false;
  }
  if (!ParseUtcTime(manifest.made, seconds)) {
    error = "the time made '" + manifest.made + "' is not YYYY-MM-DDTHH:MM:SSZ";
    return false;
  }
  if (!ParseToolVersion(manifest.lowest_tool, version)) {
    error = "the tool version '" + manifest.lowest_tool + "' is not MAJOR.MINOR.PATCH";
    return false;
  }
  // The count is settled before the loop because CheckFile takes a place for a role: 0 is the
  // catalogue, 1 the overlay.
  if (manifest.files.size() != 2) {
    error = "a release holds 2 files, not " + std::to_string(manifest.files.size());
    return false;
  }
  for (std::size_t i = 0; i < manifest.files.size(); ++i)
    if (!CheckFile(manifest.files[i], i, manifest.issue, error)) return false;
  if (!KeyIdAllowed(manifest.key_id)) {
    error = "the key id '" + manifest.key_id + "' is not 16 lowercase hex digits";
    return false;
  }
  return true;
}

bool FormatReleaseManifest(const ReleaseManifest& manifest, std::string& bytes,
                           std::string& error) {
  // Checking first keeps a manifest that the parser would refuse from being written.
  if (!CheckReleaseManifest(manifest, error)) return false;
  std::string out = std::string(kFormatTag) + " " + std::to_string(kManifestFormat) + "\n";
  out += "issue " + std::to_string(manifest.issue) + "\n";
  out += "label " + manifest.label + "\n";
  out += "made " + manifest.made + "\n";
  out += "tool " + manifest.lowest_tool + "\n";
  for (const ReleasedFile& file : manifest.files)
    out += "file " + file.name + " " + std::to_string(file.size) + " " + HexOf(file.sha256) +
           "\n";
  out += "key " + manifest.key_id + "\n";
  bytes.swap(out);
  return true;
}

bool ParseReleaseManifest(const std::string& bytes, ReleaseManifest& manifest,
                          std::string& error) {
  if (bytes.size() > kLargestManifest) {
    error = "the manifest has " + std::to_string(bytes.size()) + " bytes; it may have at most " +
            std::to_string(kLargestManifest);
    return false;
  }
  // The empty test must come first, as back() needs a byte. The closing LF also guarantees that
  // the split below finds an end for each line and yields at least one, so lines[0] exists.
  if (bytes.empty() || bytes.back() != '\n') {
    error = "the manifest does not end with a line end (cut short?)";
    return false;
  }
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\n', start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  // All lines are searched before any is interpreted, so a file whose line ends became CR LF is
  // reported for its control byte and not for a bad format version.
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (char c : lines[i])
      if (!LabelByteAllowed(static_cast<unsigned char>(c)))
        return Fail(error, i + 1, "holds a control byte (CR, TAB, NUL or another)");

  std::string rest;
  if (!SplitKey(lines[0], kFormatTag, rest))
    return Fail(error, 1, "this is no release manifest (it must start 'korva-release 1')");
  std::int64_t format = 0;
  if (!ParseDecimal(rest, 9, format)) return Fail(error, 1, "the format version is no number");
  // The version is settled before the lines are counted, since another format may have another
  // number of them.
  if (format != kManifestFormat)
    return Fail(error, 1, "format version " + rest + " is not known to this tool (it reads " +
                              std::to_string(kManifestFormat) +
                              "); a newer korva may read it");
  const std::size_t kLines = 8;
  if (lines.size() != kLines)
    return Fail(error, lines.size() < kLines ? lines.size() + 1 : kLines + 1,
                lines.size() < kLines ? "missing: a manifest has 8 lines"
                                      : "one line too many: a manifest has 8 lines");

  ReleaseManifest read;
  if (!SplitKey(lines[1], "issue", rest) || !ParseIssue(rest, read.issue))
    return Fail(error, 2, "must be 'issue NUMBER' (decimal, 32-bit)");
  if (!SplitKey(lines[2], "label", read.label) || !LabelAllowed(read.label))
    return Fail(error, 3, "must be 'label TEXT' (at most 255 bytes)");
  std::int64_t seconds = 0;
  if (!SplitKey(lines[3], "made", read.made) || !ParseUtcTime(read.made, seconds))
    return Fail(error, 4, "must be 'made YYYY-MM-DDTHH:MM:SSZ'");
  int version[3];
  if (!SplitKey(lines[4], "tool", read.lowest_tool) ||
      !ParseToolVersion(read.lowest_tool, version))
    return Fail(error, 5, "must be 'tool MAJOR.MINOR.PATCH'");
  for (std::size_t place = 0; place < 2; ++place) {
    ReleasedFile file;
    std::string problem;
    if (!SplitKey(lines[5 + place], "file", rest))
      return Fail(error, 6 + place, "must be 'file NAME SIZE SHA256'");
    if (!ParseFileLine(rest, file, problem) || !CheckFile(file, place, read.issue, problem))
      return Fail(error, 6 + place, problem);
    read.files.push_back(file);
  }
  if (!SplitKey(lines[7], "key", read.key_id) || !KeyIdAllowed(read.key_id))
    return Fail(error, 8, "must be 'key ID' (16 lowercase hex digits)");
  manifest = read;
  return true;
}

}  // namespace tool
}  // namespace korva
