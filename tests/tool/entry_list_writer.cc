// SPDX-License-Identifier: MIT
// Writes a small data directory entry by entry, exactly as an entry list
// says: in the given order, with the kind of entry given, and with no
// checks. The tool's tests use it to lay out directories no packer would write
// (keys out of order, a continuation away from its callsign, a block
// number past the end of the file, a header with the wrong issue or
// character base).
//
// The packings come from the tests' own writer (hand_packed_overlay.h),
// independent of the packer's encoders, so the tool's tests do not lean on
// the code they are meant to check.
//
// Entry list, one item per line ("#" starts a comment line):
//   issue N           catalogue issue and header field 2 (default 7)
//   header-issue T    header field 2 instead, to make a mismatch
//   label TEXT        catalogue label (default "Test list")
//   charbase N        character base used to encode (default 32)
//   header-charbase T header field 15 instead
//   entry-count N     catalogue entry count instead of the real count
//   KEY|MARKER|TEXT   an index entry; MARKER is = > < ? @ or "none"; for
//                     > < ? @ TEXT goes into a new block, or "#N" names
//                     block number N without writing a block
//
// Usage: korva_entry_list_writer LIST DIR
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/hand_packed_overlay.h"

namespace {

using korva::testing::Digits;
using korva::testing::PutBytes;
using korva::testing::SevenBitBlock;
using korva::testing::SixBitBytes;

struct Item {
  std::string key, marker, text;
};

struct Description {
  int issue = 7;
  std::string header_issue;
  bool has_header_issue = false;
  std::string label = "Test list";
  int char_base = 32;
  std::string header_char_base;
  bool has_header_char_base = false;
  long long entry_count = -1;
  std::vector<Item> items;
};

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "korva_entry_list_writer: " << message << "\n";
  std::exit(2);
}

Description ReadDescription(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail(path + ": cannot be read");
  Description d;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::size_t bar = line.find('|');
    if (bar != std::string::npos) {
      std::size_t bar2 = line.find('|', bar + 1);
      if (bar2 == std::string::npos) Fail("bad entry line: " + line);
      d.items.push_back({line.substr(0, bar), line.substr(bar + 1, bar2 - bar - 1),
                         line.substr(bar2 + 1)});
      continue;
    }
    std::size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "issue") d.issue = std::stoi(value);
    else if (word == "header-issue") d.header_issue = value, d.has_header_issue = true;
    else if (word == "label") d.label = value;
    else if (word == "charbase") d.char_base = std::stoi(value);
    else if (word == "header-charbase") d.header_char_base = value, d.has_header_char_base = true;
    else if (word == "entry-count") d.entry_count = std::stoll(value);
    else Fail("unknown line: " + line);
  }
  return d;
}

// The characters' 6-bit values; each must lie in the alphabet.
std::vector<int> SixBitValues(const std::string& chars, int char_base) {
  for (char c : chars) {
    int v = static_cast<unsigned char>(c) - char_base;
    if (v < 0 || v > 63) Fail(std::string("character '") + c + "' not in the 6-bit alphabet");
  }
  return korva::testing::ValuesOf(chars, chars.size(), char_base);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail(path + ": cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: korva_entry_list_writer LIST DIR");
  Description d = ReadDescription(argv[1]);
  const std::string dir = std::string(argv[2]) + "/";
  const int cb = d.char_base;
  const std::int64_t n_entries = static_cast<std::int64_t>(d.items.size());
  const std::int64_t index_end = 13 * (19 + n_entries);

  std::vector<std::string> text_blocks, short_blocks;
  for (const Item& item : d.items) {
    if (item.text.compare(0, 1, "#") == 0) continue;
    if (item.marker == ">") text_blocks.push_back(item.text);
    else if (item.marker == "<" || item.marker == "?" || item.marker == "@")
      short_blocks.push_back(item.text);
  }
  // Text block n lies at offset 56 * (n + TextBase - 1) - 1 from 0, short
  // block n at 9 * (n + ShortBase - 1) - 1: the pools follow the index.
  const std::int64_t text_base = (index_end + 1 + 55) / 56;
  const std::int64_t text_end = 56 * (text_base + static_cast<std::int64_t>(text_blocks.size())) - 1;
  const std::int64_t short_base = (text_end + 1 + 8) / 9;

  std::string overlay;
  std::string header;
  header += "KORVA";
  header += '\0';
  header += d.has_header_issue ? d.header_issue : std::to_string(d.issue);
  header += '\0';
  for (int field = 3; field <= 14; ++field) header += '\0';
  header += d.has_header_char_base ? d.header_char_base : std::to_string(cb);
  header += '\0';
  header += "\0\0\0";
  header.resize(64, '\0');
  PutBytes(overlay, 0, SevenBitBlock(header));

  int next_text = 0, next_short = 0;
  for (std::int64_t i = 0; i < n_entries; ++i) {
    const Item& item = d.items[i];
    std::string chars = item.key;
    if (item.marker == "=") {
      chars += "=" + item.text;
    } else if (item.marker != "none") {
      int number;
      if (item.text.compare(0, 1, "#") == 0) number = std::stoi(item.text.substr(1));
      else if (item.marker == ">") number = ++next_text;
      else number = ++next_short;
      chars += item.marker + Digits(number, cb);
    }
    if (chars.size() > 16) Fail("entry too long: " + item.key);
    chars.resize(16, static_cast<char>(cb));
    PutBytes(overlay, 13 * (19 + i), SixBitBytes(SixBitValues(chars, cb), 12) + std::string(1, '\0'));
  }
  for (std::size_t t = 0; t < text_blocks.size(); ++t) {
    std::string chars = " " + text_blocks[t];
    chars.resize(64, ' ');
    PutBytes(overlay, 56 * (static_cast<std::int64_t>(t) + 1 + text_base - 1) - 1,
             SevenBitBlock(chars));
  }
  for (std::size_t s = 0; s < short_blocks.size(); ++s) {
    std::string chars = short_blocks[s];
    chars.resize(12, ' ');
    PutBytes(overlay, 9 * (static_cast<std::int64_t>(s) + 1 + short_base - 1) - 1,
             SixBitBytes(SixBitValues(chars, cb), 9));
  }
  (void)next_short;
  (void)next_text;

  std::ostringstream catalogue;
  catalogue << d.issue << ",\"" << d.label << "\",0,"
            << (d.entry_count >= 0 ? d.entry_count : n_entries) << "," << text_base
            << "," << short_base << ",0\r\n";
  std::string cat = catalogue.str();
  while (cat.size() < 40) cat += "\r\n";
  WriteFile(dir + "KORMAN.REC", cat);
  WriteFile(dir + "KV" + std::to_string(d.issue) + ".OVL", overlay);
  return 0;
}
