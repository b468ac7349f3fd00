// SPDX-License-Identifier: MIT
// How many route lines one answer of a data directory can hold at most,
// for the tool's bound on an answer: the longest run of index entries one
// lookup can show, read from the overlay once.
#ifndef KORVA_INSPECT_ANSWER_BOUND_H_
#define KORVA_INSPECT_ANSWER_BOUND_H_

#include <cstdint>
#include <string>

#include "format/catalogue_grammar.h"

namespace korva {
namespace inspect {

// The most entries one answer can show over index entries 19 to `last` of
// the overlay `values` name in `dir` (a directory text ending in a
// separator): an answer shows the found entry and the entries right after
// it whose key is the callsign or the callsign and ":", so it lies within
// a run of entries whose keys, trailing ":"s cut, are all the same. Entries
// past the end of the file read as zero bytes, all alike: one run, joined
// to the last one. An overlay that does not open, or is of another issue,
// gives 0 (its lookups answer 302). False with `problem` (a sentence after
// the overlay's name) when the overlay holds more than kMostIndexEntries.
bool LongestAnswerRun(const std::string& dir, const CatalogueValues& values, std::int64_t last,
                      std::int64_t& longest, std::string& problem);

}  // namespace inspect
}  // namespace korva

#endif  // KORVA_INSPECT_ANSWER_BOUND_H_
