#include "data/catalogue.h"

#include <cstddef>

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
// seven values reach: a long file whose values end early costs one piece.
const std::size_t kChunkSize = 512;

// The catalogue's bytes, one at a time: either a text given whole, or an
// open file read in chunks as the grammar asks for more.
struct ByteSource {
  std::string buffer;
  std::size_t at = 0;
  FileHandle file = kNoFile;  // kNoFile once the file is exhausted
};

// The next byte without taking it, or kEnd.
int PeekRaw(ByteSource& src) {
  if (src.at == src.buffer.size() && src.file != kNoFile) {
    char chunk[kChunkSize];
    std::size_t got = Os().ReadNext(src.file, chunk, sizeof chunk);
    src.buffer.assign(chunk, got);
    src.at = 0;
    if (got == 0) src.file = kNoFile;
  }
  if (src.at == src.buffer.size()) return kEnd;
  return static_cast<unsigned char>(src.buffer[src.at]);
}

void Advance(ByteSource& src) { ++src.at; }

// The next byte as seen outside quotes: TAB and LF are dropped as if they
// were not there, and byte 26 ends the file (it is never taken, so every
// later look sees the end too).
int Peek(ByteSource& src) {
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
  std::string chars;
  while (chars.size() < kNumberCap) {
    int c = Peek(src);
    if (c == kEnd || c == kComma || c == kBlank || c == kCarriageReturn)
      break;
    chars += static_cast<char>(c);
    Advance(src);
  }
  ReadNumber(chars, value);
  SkipSeparator(src);
}

void ReadTextValue(ByteSource& src, std::string& text) {
  text.clear();
  SkipBlanks(src);
  int c = Peek(src);
  if (c == kEnd) return;  // missing
  if (c == kQuote) {
    // Inside quotes every byte counts, byte 26 included; the end of the
    // file ends an unclosed text.
    Advance(src);
    while ((c = PeekRaw(src)) != kEnd && c != kQuote) {
      text += static_cast<char>(c);
      Advance(src);
    }
    if (c == kQuote) Advance(src);
  } else {
    while ((c = Peek(src)) != kEnd && c != kComma && c != kCarriageReturn) {
      text += static_cast<char>(c);
      Advance(src);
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
  src.buffer = bytes;
  ReadValues(src, values);
}

void ReadCatalogue(const std::string& DatabaseDir, OverlayReader& overlay,
                   bool& usable, std::int32_t& IssueNumber,
                   std::string& IssueLabel, std::int32_t& HeaderLast) {
  bool opened_usable = false;
  FileHandle file = OpenCatalogue(DatabaseDir + kCatalogueName, opened_usable);
  // Out of memory on a huge label ends the reading by exception: the file
  // must not stay open (and locked) behind it, and nothing is stored.
  FileGuard guard(file);
  usable = false;
  if (!opened_usable) return;
  ByteSource src;
  src.file = file;
  CatalogueValues values;
  ReadValues(src, values);

  usable = true;
  IssueNumber = values.IssueNumber;
  IssueLabel = values.IssueLabel;
  HeaderLast = values.HeaderLast;
  TakeCatalogueRegions(values, overlay);
}

std::string IssueTextOf(std::int32_t issue_number) {
  return std::to_string(issue_number);
}

std::string OverlayFileName(std::int32_t issue_number) {
  return "KV" + IssueTextOf(issue_number) + ".OVL";
}

}  // namespace korva
