// SPDX-License-Identifier: MIT
// Reading the catalogue KORMAN.REC through the system: the usability test
// and ReadCatalogue. Its values and grammar are format/catalogue_grammar.h's.
#ifndef KORVA_DATA_CATALOGUE_H_
#define KORVA_DATA_CATALOGUE_H_

#include <cstdint>
#include <string>

#include "format/catalogue_grammar.h"

namespace korva {

struct OpenedOverlay;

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

// The usability test: the file opens (read only, existing, no sharing) and
// is at least 40 bytes long. The file is closed again.
bool CatalogueIsUsable(const std::string& file_name);

// Reads DatabaseDir + "KORMAN.REC". On success `usable` is true, the first
// three values come back through the arguments and values 4 to 7 are stored
// in `overlay` for its readers; otherwise nothing is stored but `last`,
// which is a cache of the parse.
void ReadCatalogue(const std::string& DatabaseDir, CatalogueReading& last,
                   OpenedOverlay& overlay, bool& usable, std::int32_t& IssueNumber,
                   std::string& IssueLabel, std::int32_t& HeaderLast);

// ReadCatalogue giving all seven values in `values` and storing none:
// `last` is the cache of the parse. On failure `values` is left alone.
void ReadCatalogueAt(const std::string& DatabaseDir, CatalogueReading& last,
                     bool& usable, CatalogueValues& values);

}  // namespace korva

#endif  // KORVA_DATA_CATALOGUE_H_
