// SPDX-License-Identifier: MIT
#include "data/pair_agreement.h"

namespace korva {

const char kPackerFormatName[] = "KORVA OVERLAY";

bool HeaderCountsOtherEntries(const std::string (&header)[19], std::int32_t entry_count) {
  if (header[1] != kPackerFormatName) return false;
  const std::string& count = header[3];
  if (count.empty() || count.size() > 10) return false;
  std::int64_t entries = 0;
  for (char c : count) {
    if (c < '0' || c > '9') return false;
    entries = 10 * entries + (c - '0');
  }
  return entries != entry_count;
}

}  // namespace korva
