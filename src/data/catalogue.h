// SPDX-License-Identifier: MIT
// The catalogue KORMAN.REC: seven values that name the issue and place the
// regions of the overlay file.
#ifndef KORVA_DATA_CATALOGUE_H_
#define KORVA_DATA_CATALOGUE_H_

#include <cstdint>
#include <string>

namespace korva {

struct OpenedOverlay;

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

// What the last ReadCatalogue into an overlay took from the file: the one
// piece it read and the values the piece gave. A catalogue read again for
// the next lookup usually holds the same bytes; they then give the same
// values without being parsed again. Only a parse that asked for no more
// than one piece is kept, since only then do its values follow from that
// piece alone.
struct CatalogueReading {
  bool known = false;
  std::string piece;
  CatalogueValues values;
  // The catalogue's file name, made here each time so that its room is
  // reused.
  std::string name;
};

// "KORMAN.REC".
extern const char kCatalogueName[];

// A catalogue shorter than this is not usable.
const std::int64_t kCatalogueMinSize = 40;

// A KORMAN.REC larger than this is read as a catalogue neither by a list
// of the handle interface nor by the tool: a real one is a few hundred
// bytes, and a label of that size would be put into every answer. The
// exports read a catalogue of any size.
const std::int64_t kLargestCatalogue = 1 << 20;

// The usability test: the file opens (read only, existing, no sharing) and
// is at least 40 bytes long. The file is closed again.
bool CatalogueIsUsable(const std::string& file_name);

// Reads the seven values from catalogue text by the value grammar. Pure:
// used by ReadCatalogue on the file's bytes and by tests and tools.
void ParseCatalogueText(const std::string& bytes, CatalogueValues& values);

// Reads DatabaseDir + "KORMAN.REC". On success `usable` is true, the first
// three values come back through the arguments and values 4 to 7 are stored
// in `overlay` for its readers; otherwise nothing is stored but `last`,
// which is a cache of the parse.
void ReadCatalogue(const std::string& DatabaseDir, CatalogueReading& last,
                   OpenedOverlay& overlay, bool& usable, std::int32_t& IssueNumber,
                   std::string& IssueLabel, std::int32_t& HeaderLast);

// ReadCatalogue giving all seven values in `values` and storing none:
// `last` is the cache of the parse. On failure `values` is left alone.
void ReadCatalogueValues(const std::string& DatabaseDir, CatalogueReading& last,
                         bool& usable, CatalogueValues& values);

// The issue number in decimal: "123", "-7", "0".
std::string IssueTextOf(std::int32_t issue_number);

// "KV" + issue text + ".OVL".
std::string OverlayFileName(std::int32_t issue_number);

// `text` becomes the issue text; AppendOverlayFileName appends the
// overlay's file name. Neither makes a temporary text.
void AssignIssueText(std::int32_t issue_number, std::string& text);
void AppendOverlayFileName(std::int32_t issue_number, std::string& text);

}  // namespace korva

#endif  // KORVA_DATA_CATALOGUE_H_
