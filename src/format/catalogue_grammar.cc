// SPDX-License-Identifier: MIT
#include "format/catalogue_grammar.h"

#include <charconv>
#include <cstddef>
#include <string_view>

#include "format/number_notation.h"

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

// Asks for the next piece; false at the end of the bytes.
bool Refill(CatalogueBytes& src) {
  return src.refill != nullptr && src.refill(src.context, src);
}

// The next byte without taking it, or kEnd.
inline int PeekRaw(CatalogueBytes& src) {
  if (src.at == src.end && !Refill(src)) return kEnd;
  return static_cast<unsigned char>(*src.at);
}

inline void Advance(CatalogueBytes& src) { ++src.at; }

// The next byte as seen outside quotes: TAB and LF are dropped as if they
// were not there, and byte 26 ends the file (it is never taken, so every
// later look sees the end too).
inline int Peek(CatalogueBytes& src) {
  for (;;) {
    int c = PeekRaw(src);
    if (c == kTab || c == kLineFeed) {
      Advance(src);
      continue;
    }
    return c == kEndOfFileMark ? kEnd : c;
  }
}

void SkipBlanks(CatalogueBytes& src) {
  while (Peek(src) == kBlank) Advance(src);
}

// What follows a value: blanks (TABs and LFs being dropped anyway), then
// exactly one comma or one CR with the LF right after it. A CR without an
// LF is taken too: it ends the value, and leaving it in place would make
// every later value start, and end, on the same CR.
void SkipSeparator(CatalogueBytes& src) {
  SkipBlanks(src);
  int c = Peek(src);
  if (c == kComma) {
    Advance(src);
  } else if (c == kCarriageReturn) {
    Advance(src);
    if (PeekRaw(src) == kLineFeed) Advance(src);
  }
}

void ReadNumberValue(CatalogueBytes& src, std::int32_t& value) {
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
void AppendTaken(const char* from, const CatalogueBytes& src, std::string& text) {
  text.append(from, static_cast<std::size_t>(src.at - from));
}

void ReadTextValue(CatalogueBytes& src, std::string& text) {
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

}  // namespace

void ReadCatalogueValues(CatalogueBytes& src, CatalogueValues& values) {
  ReadNumberValue(src, values.IssueNumber);
  ReadTextValue(src, values.IssueLabel);
  ReadNumberValue(src, values.HeaderLast);
  ReadNumberValue(src, values.EntryCount);
  ReadNumberValue(src, values.TextBase);
  ReadNumberValue(src, values.ShortBase);
  ReadNumberValue(src, values.HeaderBase);
}

void ParseCatalogueText(const std::string& bytes, CatalogueValues& values) {
  CatalogueBytes src;
  src.at = bytes.data();
  src.end = bytes.data() + bytes.size();
  ReadCatalogueValues(src, values);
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
