// SPDX-License-Identifier: MIT
// Which list a data directory holds: the issue, the label and the time
// the pair was made (header field 7), read through the inspection door,
// for `korva info` and `korva release`.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_PAIR_SUMMARY_H_
#define KORVA_TOOLS_KORVA_SUPPORT_PAIR_SUMMARY_H_

#include <cstdint>
#include <string>

namespace korva {
namespace tool {

struct PairSummary {
  std::int32_t issue = 0;
  std::string label;
  std::string overlay_name;    // KV<issue>.OVL
  std::string made;            // "YYYY-MM-DDTHH:MM:SSZ", or "" when not known
  std::int64_t made_time = -1; // seconds since 1970-01-01 UTC, or -1
};

// Reads the pair in `directory` as `korva unpack` opens it (only a pair a
// lookup could answer from). False with `error` naming the file and the
// problem.
bool ReadPairSummary(const std::string& directory, PairSummary& summary, std::string& error);

// Whole days from `made_time` to `now` (both seconds since 1970), 0 for a
// time made in the future.
std::int64_t AgeInDays(std::int64_t made_time, std::int64_t now);

// `directory` with a separator at its end, as the inspection door takes it.
std::string DirectoryWithSeparator(const std::string& directory);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_PAIR_SUMMARY_H_
