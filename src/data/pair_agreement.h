// SPDX-License-Identifier: MIT
// Whether an overlay's header says it was packed with another catalogue.
//
// The packer names its format in header field 1 and counts the overlay's
// index entries in header field 3. A catalogue of another pack of the same
// issue (the moment between the two renames that publish such a pair)
// counts other entries, and answers read through it would mix the two
// lists. Overlays of other writers make no such promise and are never
// judged by it.
#ifndef KORVA_DATA_PAIR_AGREEMENT_H_
#define KORVA_DATA_PAIR_AGREEMENT_H_

#include <cstdint>
#include <string>

#include "format/header_fields.h"

namespace korva {

// Header field 1 of every overlay the packer writes.
extern const char kPackerFormatName[];

// True when `header` (fields 1 to 18 in elements 1 to 18) is a packer's
// whose field 3 is a count of index entries other than `entry_count`, the
// catalogue's. False for every other header, a field 3 that is no plain
// count of at most ten digits included.
bool HeaderCountsOtherEntries(const std::string (&header)[kHeaderFields + 1], std::int32_t entry_count);

}  // namespace korva

#endif  // KORVA_DATA_PAIR_AGREEMENT_H_
