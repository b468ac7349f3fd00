// SPDX-License-Identifier: MIT
#include "data/pair_agreement.h"

#include "format/header_fields.h"

namespace korva {

// Compares texts already read, with no file access: the format name gates the check, and a count
// that doesn't parse yields false, not a mismatch.
const char kPackerFormatName[] = "KORVA OVERLAY";

bool HeaderCountsOtherEntries(const std::string (&header)[kHeaderFields + 1], std::int32_t entry_count) {
  if (header[kHeaderFormatField] != kPackerFormatName) return false;
  const std::string& count = header[kHeaderEntryCountField];
  if (count.empty() || count.size() > 10) return false;
  // Ten digits can reach 9999999999, too big for 32 bits but not for 64; leading zeros don't
  // matter, so "0042" equals 42.
  std::int64_t entries = 0;
  for (char c : count) {
    if (c < '0' || c > '9') return false;
    entries = 10 * entries + (c - '0');
  }
  return entries != entry_count;
}

}  // namespace korva
