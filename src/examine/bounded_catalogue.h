// SPDX-License-Identifier: MIT
// The catalogue KORMAN.REC as the tool reads it: with the library's own
// usability test and grammar, but never more bytes than a catalogue can
// sensibly hold, whatever the name leads to (a FIFO, a device, a sparse
// file of gigabytes).
#ifndef KORVA_INSPECT_BOUNDED_CATALOGUE_H_
#define KORVA_INSPECT_BOUNDED_CATALOGUE_H_

#include <cstdint>
#include <string>

#include "data/catalogue.h"
#include "format/catalogue_grammar.h"

namespace korva {
namespace inspect {

// The most index entries the tool reads from one overlay: twice a list of
// 10,000,000 callsigns. A catalogue counting more, with an overlay that
// really holds them (a sparse file of gigabytes), is refused rather than
// read for minutes.
const std::int64_t kMostIndexEntries = 20000000;

enum class CatalogueRead {
  kRead,      // values parsed
  kMissing,   // does not open (absent, held by another program, refused)
  kTooShort,  // under 40 bytes: lookups answer 301 (anything that is not
              // a regular file counts as 0 bytes, as for the library)
  kTooLarge,  // more than kLargestCatalogue (the exports would read its
              // label whole, however long, and no answer could be bounded)
};

struct CatalogueFile {
  CatalogueRead status = CatalogueRead::kMissing;
  std::int64_t size = 0;
  CatalogueValues values;
};

// Opens `name` as the library does (existing, read only, no sharing), and
// reads and parses it when it is usable and not larger than `limit`.
void ReadCatalogueBounded(const std::string& name, CatalogueFile& file,
                          std::int64_t limit = kLargestCatalogue);

// What is wrong with a catalogue that was not read, as a sentence after
// the file's name: "missing, or ...", "39 bytes; ...".
std::string CatalogueProblem(const CatalogueFile& file);

}  // namespace inspect
}  // namespace korva

#endif  // KORVA_INSPECT_BOUNDED_CATALOGUE_H_
