// SPDX-License-Identifier: MIT
#include "data/catalogue.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "data/number_notation.h"
#include "data/overlay_reader.h"
#include "platform/platform.h"

namespace korva {

const char kCatalogueName[] = "KORMAN.REC";

namespace {

const int kEnd = -1;
const int kTab = 9;
const int kLineFeed = 10;
const int kCarriageReturn = 13;
const int kEndOfFileMark = 26;
const int kBlank = ' ';
const int kComma = ',';
const int kQuote = '"';

// A number takes at most this many characters; the next one starts the
// next value.
const std::size_t kNumberCap = 255;

// The catalogue is read in pieces of this size, and only as far as the
// seven values reach: a usual catalogue is one piece, and a long file
// whose values end early costs no more.
const std::size_t kChunkSize = 512;

// The catalogue's bytes, parsed where they lie: either a text given whole,
// or an open file read a piece at a time as the grammar asks for more.
struct ByteSource {
  const char* at = nullptr;
  const char* end = nullptr;
  FileHandle file = kNoFile;  // kNoFile once the file is exhausted
  int pieces_asked = 0;       // reads of the file so far
  char chunk[kChunkSize];
};

// Reads the next piece of the file; false at its end.
bool Refill(ByteSource& src) {
  if (src.file == kNoFile) return false;
  ++src.pieces_asked;
  std::size_t got = Os().ReadNext(src.file, src.chunk, sizeof src.chunk);
  src.at = src.chunk;
  src.end = src.chunk + got;
  if (got == 0) src.file = kNoFile;
  return got != 0;
}

// The next byte without taking it, or kEnd.
inline int PeekRaw(ByteSource& src) {
  if (src.at == src.end && !Refill(src)) return kEnd;
  return static_cast<unsigned char>(*src.at);
}

inline void Advance(ByteSource& src) { ++src.at; }

// The next byte as seen outside quotes: TAB and LF are dropped as if they
// were not there, and byte 26 ends the file (it is never taken, so every
// later look sees the end too).
inline int Peek(ByteSource& src) {
  for (;;) {
    int c = PeekRaw(src);
    if (c == kTab || c == kLineFeed) {
      Advance(src);
      continue;
    }
    return c == kEndOfFileMark ? kEnd : c;
  }
}

void SkipBlanks(ByteSource& src) {
  while (Peek(src) == kBlank) Advance(src);
}

// What follows a value: blanks (TABs and LFs being dropped anyway), then
// exactly one comma or one CR with the LF right after it. A CR without an
// LF is taken too: it ends the value, and leaving it in place would make
// every later value start, and end, on the same CR.
void SkipSeparator(ByteSource& src) {
  SkipBlanks(src);
  int c = Peek(src);
  if (c == kComma) {
    Advance(src);
  } else if (c == kCarriageReturn) {
    Advance(src);
    if (PeekRaw(src) == kLineFeed) Advance(src);
  }
}

void ReadNumberValue(ByteSource& src, std::int32_t& value) {
  SkipBlanks(src);
  if (Peek(src) == kEnd) {  // missing
    value = 0;
    return;
  }
  // The characters are taken straight from the piece read, TAB and LF
  // dropped on the way.
  char chars[kNumberCap];
  std::size_t length = 0;
  while (length < kNumberCap) {
    if (src.at == src.end && !Refill(src)) break;
    const int c = static_cast<unsigned char>(*src.at);
    if (c == kTab || c == kLineFeed) {
      Advance(src);
      continue;
    }
    if (c == kEndOfFileMark || c == kComma || c == kBlank ||
        c == kCarriageReturn)
      break;
    chars[length++] = static_cast<char>(c);
    Advance(src);
  }
  ReadNumber(std::string_view(chars, length), value);
  SkipSeparator(src);
}

// Appends the bytes from `from` up to the source's current place.
void AppendTaken(const char* from, const ByteSource& src, std::string& text) {
  text.append(from, static_cast<std::size_t>(src.at - from));
}

void ReadTextValue(ByteSource& src, std::string& text) {
  text.clear();
  SkipBlanks(src);
  int c = Peek(src);
  if (c == kEnd) return;  // missing
  if (c == kQuote) {
    // Inside quotes every byte counts, byte 26 included; the end of the
    // file ends an unclosed text. The bytes are taken a run at a time.
    Advance(src);
    for (;;) {
      if (src.at == src.end && !Refill(src)) break;
      const char* from = src.at;
      while (src.at != src.end && *src.at != kQuote) ++src.at;
      AppendTaken(from, src, text);
      if (src.at != src.end) {
        Advance(src);  // the closing quote
        break;
      }
    }
  } else {
    // Runs of bytes that count, TAB and LF left out between them.
    for (;;) {
      c = Peek(src);
      if (c == kEnd || c == kComma || c == kCarriageReturn) break;
      const char* from = src.at;
      while (src.at != src.end) {
        const unsigned char b = static_cast<unsigned char>(*src.at);
        if (b == kTab || b == kLineFeed || b == kEndOfFileMark || b == kComma ||
            b == kCarriageReturn)
          break;
        ++src.at;
      }
      AppendTaken(from, src, text);
    }
  }
  SkipSeparator(src);
}

void ReadValues(ByteSource& src, CatalogueValues& values) {
  ReadNumberValue(src, values.IssueNumber);
  ReadTextValue(src, values.IssueLabel);
  ReadNumberValue(src, values.HeaderLast);
  ReadNumberValue(src, values.EntryCount);
  ReadNumberValue(src, values.TextBase);
  ReadNumberValue(src, values.ShortBase);
  ReadNumberValue(src, values.HeaderBase);
}

// Opens the catalogue and tells whether it is usable; the caller guards
// the handle (kNoFile when the open failed).
FileHandle OpenCatalogue(const std::string& file_name, bool& usable) {
  FileHandle file = Os().OpenExistingExclusive(file_name);
  usable = file != kNoFile && Os().FileSize(file) >= kCatalogueMinSize;
  return file;
}

}  // namespace

bool CatalogueIsUsable(const std::string& file_name) {
  bool usable = false;
  FileHandle file = OpenCatalogue(file_name, usable);
  FileGuard guard(file);
  return usable;
}

void ParseCatalogueText(const std::string& bytes, CatalogueValues& values) {
  ByteSource src;
  src.at = bytes.data();
  src.end = bytes.data() + bytes.size();
  ReadValues(src, values);
}

void ReadCatalogueValues(const std::string& DatabaseDir, CatalogueReading& last,
                         bool& usable, CatalogueValues& values) {
  bool opened_usable = false;
  std::string& name = last.name;
  name.assign(DatabaseDir);
  name += kCatalogueName;
  FileHandle file = OpenCatalogue(name, opened_usable);
  // Out of memory on a huge label ends the reading by exception: the file
  // must not stay open (and locked) behind it, and nothing is stored.
  FileGuard guard(file);
  usable = false;
  if (!opened_usable) return;
  ByteSource src;
  src.file = file;
  // Every parse starts by reading the first piece; it is read here so that
  // it can be compared with the one parsed last.
  Refill(src);
  const std::size_t length = static_cast<std::size_t>(src.end - src.at);
  const bool same = last.known && last.piece.size() == length &&
                    std::memcmp(last.piece.data(), src.at, length) == 0;
  if (same) {
    values = last.values;
  } else {
    CatalogueValues parsed;
    last.known = false;
    last.piece.assign(src.at, length);
    ReadValues(src, parsed);
    // Values that needed more than the one piece are not kept (a long
    // label stays no longer than the lookup).
    if (src.pieces_asked == 1) {
      last.values = parsed;
      last.known = true;
    }
    values = std::move(parsed);
  }
  usable = true;
}

void ReadCatalogue(const std::string& DatabaseDir, CatalogueReading& last,
                   OpenedOverlay& overlay, bool& usable, std::int32_t& IssueNumber,
                   std::string& IssueLabel, std::int32_t& HeaderLast) {
  CatalogueValues values;
  ReadCatalogueValues(DatabaseDir, last, usable, values);
  if (!usable) return;
  IssueNumber = values.IssueNumber;
  IssueLabel = values.IssueLabel;
  HeaderLast = values.HeaderLast;
  TakeCatalogueRegions(values, overlay);
}

std::string IssueTextOf(std::int32_t issue_number) {
  return std::to_string(issue_number);
}

std::string OverlayFileName(std::int32_t issue_number) {
  std::string name;
  AppendOverlayFileName(issue_number, name);
  return name;
}

namespace {

// The decimal digits of `issue_number` (a "-" first when negative) in
// `digits`; returns their count.
std::size_t IssueDigits(std::int32_t issue_number, char (&digits)[12]) {
  const std::to_chars_result done =
      std::to_chars(digits, digits + sizeof digits, issue_number);
  return static_cast<std::size_t>(done.ptr - digits);
}

}  // namespace

void AssignIssueText(std::int32_t issue_number, std::string& text) {
  char digits[12];
  text.assign(digits, IssueDigits(issue_number, digits));
}

void AppendOverlayFileName(std::int32_t issue_number, std::string& text) {
  char digits[12];
  text += "KV";
  text.append(digits, IssueDigits(issue_number, digits));
  text += ".OVL";
}

}  // namespace korva
