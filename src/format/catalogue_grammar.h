// SPDX-License-Identifier: MIT
// The catalogue KORMAN.REC as text: its seven values, the grammar that
// reads them from bytes, the issue text and overlay file name they give,
// and the sizes a catalogue may have. Reading the file through the system
// is src/data/catalogue.h's.
//
// The values are separated by commas and line ends (CR LF; a CR alone
// ends a value too), numbers also by blanks. TAB and a LF that follows no
// CR are dropped as if absent, and byte 26 ends the file outside quotes.
// Numbers are read in number notation (format/number_notation.h), at most
// 255 characters each; value 2, the label, may be written in double
// quotes, which keep commas and line ends. A missing value is 0 or "".
#ifndef KORVA_FORMAT_CATALOGUE_GRAMMAR_H_
#define KORVA_FORMAT_CATALOGUE_GRAMMAR_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace korva {

// The seven values, in file order.
struct CatalogueValues {
  std::int32_t IssueNumber = 0;
  std::string IssueLabel;
  std::int32_t HeaderLast = 0;
  std::int32_t EntryCount = 0;
  std::int32_t TextBase = 0;
  std::int32_t ShortBase = 0;
  std::int32_t HeaderBase = 0;
};

// "KORMAN.REC".
extern const char kCatalogueName[];

// A catalogue shorter than this is not usable.
const std::int64_t kCatalogueMinSize = 40;

// The largest KORMAN.REC a list (the handle interface) or the tool reads as
// a catalogue: a real one is a line of a few dozen bytes, and a label of
// that size would be put into every answer. The exports read any size.
const std::int64_t kLargestCatalogue = 1 << 20;

// The catalogue's bytes as the grammar takes them: the piece at `at` to
// `end`, and, when the piece runs out, `refill` (if set) called with
// `context` to put the next piece there, false at the end of the bytes.
struct CatalogueBytes {
  const char* at = nullptr;
  const char* end = nullptr;
  bool (*refill)(void* context, CatalogueBytes& bytes) = nullptr;
  void* context = nullptr;
};

// Reads the seven values from `bytes`, starting where they stand and asking
// for further pieces only as far as the values reach.
void ReadCatalogueValues(CatalogueBytes& bytes, CatalogueValues& values);

// Reads the seven values from catalogue text given whole.
void ParseCatalogueText(const std::string& bytes, CatalogueValues& values);

// The issue number in decimal: "123", "-7", "0".
std::string IssueTextOf(std::int32_t issue_number);

// "KV" + issue text + ".OVL".
std::string OverlayFileName(std::int32_t issue_number);

// `text` becomes the issue text; AppendOverlayFileName appends the
// overlay's file name. Neither makes a temporary text.
void AssignIssueText(std::int32_t issue_number, std::string& text);
void AppendOverlayFileName(std::int32_t issue_number, std::string& text);

}  // namespace korva

#endif  // KORVA_FORMAT_CATALOGUE_GRAMMAR_H_
