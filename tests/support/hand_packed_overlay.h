// SPDX-License-Identifier: MIT
// Small overlays and catalogues written byte by byte for the tests: the one
// writer of test data besides the packer, used by the unit, end-to-end,
// Wine and tool tests alike.
//
// The packings here are worked out directly from the file layout rather
// than taken from the library's encoders, so that the readers are not
// checked only against their own mirror image. The character base is 32
// unless a routine is given another:
// 6-bit values 0 to 63 then stand for the codes 32 to 95 (blank, digits,
// capitals, the five markers "<=>?@" at 60 to 64, ":" at 58).
#ifndef KORVA_TESTS_SUPPORT_HAND_PACKED_OVERLAY_H_
#define KORVA_TESTS_SUPPORT_HAND_PACKED_OVERLAY_H_

#include <cstdint>
#include <string>
#include <vector>

namespace korva {
namespace testing {

const int kHandCharBase = 32;

// `n` bytes (a multiple of 3) holding n + n/3 six-bit values: value k in
// the low six bits of byte k, and value n + g spread over the top two bits
// of bytes 3g-2, 3g-1, 3g, lowest bits first.
inline std::string SixBitBytes(const std::vector<int>& values, std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t k = 0; k < n; ++k) {
    const int extra = values[n + k / 3];
    const int top = (extra >> (2 * (k % 3))) & 3;
    bytes[k] = static_cast<char>((values[k] & 63) | (top << 6));
  }
  return bytes;
}

// Characters of codes base to base + 63 as 6-bit values; `count` of them,
// the text padded with blanks.
inline std::vector<int> ValuesOf(std::string chars, std::size_t count,
                                 int base = kHandCharBase) {
  chars.resize(count, ' ');
  std::vector<int> values;
  for (char c : chars) values.push_back(static_cast<unsigned char>(c) - base);
  return values;
}

// A 13-byte index entry of sixteen characters (blank-padded); byte 13, which
// nothing reads, is 0xEE.
inline std::string EntryBytes(const std::string& sixteen,
                              int base = kHandCharBase) {
  return SixBitBytes(ValuesOf(sixteen, 16, base), 12) + "\xEE";
}

// A 9-byte short block of twelve characters (blank-padded).
inline std::string ShortBlockBytes(const std::string& twelve,
                                   int base = kHandCharBase) {
  return SixBitBytes(ValuesOf(twelve, 12, base), 9);
}

// Block number n as three base-64 digit characters, the lowest 18 bits of
// n (blocks 0 to 262143).
inline std::string Digits(int n, int base = kHandCharBase) {
  return {static_cast<char>(base + (n >> 12 & 63)), static_cast<char>(base + (n >> 6 & 63)),
          static_cast<char>(base + (n & 63))};
}

// A 56-byte block of the 7-bit packing holding 64 characters (codes below
// 128, the 64th below 64): character k of 1 to 56 in the top seven bits of
// byte k, characters 57 to 64 in the lowest bits of bytes 2 to 56.
inline std::string SevenBitBlock(std::string text) {
  text.resize(64, ' ');
  std::string block(56, '\0');
  for (int k = 0; k < 56; ++k)
    block[k] = static_cast<char>(static_cast<unsigned char>(text[k]) << 1);
  int byte = 1;
  for (int j = 0; j < 8; ++j)
    for (int bit = 0; bit < 7 && byte < 56; ++bit, ++byte)
      if ((text[56 + j] >> bit) & 1) block[byte] = static_cast<char>(block[byte] | 1);
  return block;
}

// A text block whose route text (characters 2 to 64) is `text`,
// blank-padded to 63 characters.
inline std::string TextBlockBytes(const std::string& text) {
  return SevenBitBlock("#" + text);
}

// One header block: field 1 "HAND", field 2 `issue`, fields 3 to 14 empty,
// field 15 `field15`, then NULs, which close fields 16 to 18.
inline std::string HeaderBlockBytes(const std::string& issue,
                                    const std::string& field15 = "32") {
  std::string text = std::string("HAND") + '\0' + issue + '\0' +
                     std::string(12, '\0') + field15 + '\0';
  text.resize(64, '\0');
  return SevenBitBlock(text);
}

inline void PutBytes(std::string& file, std::int64_t offset,
                     const std::string& bytes) {
  const std::size_t at = static_cast<std::size_t>(offset);
  if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), '\0');
  file.replace(at, bytes.size(), bytes);
}

// An overlay of one header block (HeaderBase 0, HeaderLast 0), the index
// entries from entry 19 on (entry n at byte offset 13n), then the text
// blocks (block n at offset 56 (n + TextBase - 1) - 1) and the short blocks
// (block n at offset 9 (n + ShortBase - 1) - 1), numbered from 1.
struct HandOverlay {
  std::string bytes;
  std::int32_t entry_count = 0;
  std::int32_t text_base = 0;
  std::int32_t short_base = 0;
};

inline HandOverlay BuildOverlay(const std::string& issue,
                                const std::vector<std::string>& entries,
                                const std::vector<std::string>& texts = {},
                                const std::vector<std::string>& shorts = {},
                                const std::string& field15 = "32") {
  HandOverlay o;
  o.entry_count = static_cast<std::int32_t>(entries.size());
  PutBytes(o.bytes, 0, HeaderBlockBytes(issue, field15));
  for (std::size_t i = 0; i < entries.size(); ++i)
    PutBytes(o.bytes, 13 * (19 + static_cast<std::int64_t>(i)),
             EntryBytes(entries[i]));
  const std::int64_t index_end = 13 * (19 + std::int64_t{o.entry_count});
  // Text block 1 starts at offset 56 TextBase - 1, at or after index_end.
  o.text_base = static_cast<std::int32_t>((index_end + 1 + 55) / 56);
  for (std::size_t n = 1; n <= texts.size(); ++n)
    PutBytes(o.bytes, 56 * (static_cast<std::int64_t>(n) + o.text_base - 1) - 1,
             TextBlockBytes(texts[n - 1]));
  const std::int64_t text_end =
      56 * (static_cast<std::int64_t>(texts.size()) + o.text_base) - 1;
  o.short_base = static_cast<std::int32_t>((text_end + 1 + 8) / 9);
  for (std::size_t n = 1; n <= shorts.size(); ++n)
    PutBytes(o.bytes, 9 * (static_cast<std::int64_t>(n) + o.short_base - 1) - 1,
             ShortBlockBytes(shorts[n - 1]));
  return o;
}

// A catalogue: the seven values one per line, the label quoted, then a
// blank-filled line so that even a short one reaches the 40 bytes a usable
// catalogue needs.
inline std::string CatalogueBytes(const std::string& issue,
                                  const std::string& label,
                                  const HandOverlay& o) {
  return issue + "\r\n\"" + label + "\"\r\n0\r\n" +
         std::to_string(o.entry_count) + "\r\n" + std::to_string(o.text_base) +
         "\r\n" + std::to_string(o.short_base) + "\r\n0\r\n" +
         std::string(40, ' ') + "\r\n";
}

}  // namespace testing
}  // namespace korva

#endif  // KORVA_TESTS_SUPPORT_HAND_PACKED_OVERLAY_H_
