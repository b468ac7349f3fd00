// SPDX-License-Identifier: MIT
// A data directory's pair opened for reading every entry, as `korva
// unpack` reads it: only a pair a lookup could answer from is opened.
//
// The catalogue is read as every command reads it (no more than
// kLargestCatalogue); the overlay is opened read only, never created, and
// mapped, so that work that looks every callsign up several times reads it
// as fast as bytes in memory while only the pages it reads cost memory (a
// sparse overlay of gigabytes costs what is read of it). Where it cannot be
// mapped (a 32-bit process and an overlay of gigabytes) it is read through
// the file, held open until the pair is closed.
#ifndef KORVA_INSPECT_PAIR_READING_H_
#define KORVA_INSPECT_PAIR_READING_H_

#include <cstdint>
#include <string>

#include "data/overlay_opening.h"
#include "data/overlay_reader.h"
#include "format/catalogue_grammar.h"
#include "examine/bounded_catalogue.h"
#include "platform/platform.h"

namespace korva {
namespace inspect {

enum class PairReading {
  kOpened,
  kNoCatalogue,     // `catalogue` tells why (CatalogueProblem)
  kNoOverlay,       // missing, or held open by another program
  kNoHeader,        // the catalogue's last header block is no header's
  kOtherIssue,      // the header does not carry the catalogue's issue
  kTooManyEntries,  // more than kMostIndexEntries index entries in the file
};

struct ReadablePair {
  CatalogueFile catalogue;
  OpenedOverlay overlay;
  ReadBuffers buffers;
  MappedView view;
  // Index entries to read: the catalogue's count, or fewer when the file
  // ends before (entries past its end would read as zero bytes).
  std::int64_t entries = 0;
};

// Opens the pair in `dir` (a directory text ending in a separator) into
// `pair`, a fresh one. Unless kOpened, nothing stays open.
PairReading OpenPairToRead(const std::string& dir, ReadablePair& pair);

// Lets go of the overlay and of its view.
void ClosePair(ReadablePair& pair);

}  // namespace inspect
}  // namespace korva

#endif  // KORVA_INSPECT_PAIR_READING_H_
