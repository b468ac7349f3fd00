// SPDX-License-Identifier: MIT
// When a pair was made: a time of day in UTC, to the second, held as
// seconds since 1970-01-01 00:00:00 UTC. Two spellings:
// - the text form, in route lists ("made: 2026-12-25T23:30:05Z"), release
//   manifests, the tool's output and the handle interface:
//   "YYYY-MM-DDTHH:MM:SSZ";
// - the header form, in the overlay's header field 7 (kHeaderMadeField):
//   "YYYY-MM-DD HH:MM:SS", the same without letters, since the header's
//   packing keeps character 63 of every block below 64.
// Years 1970 to 9999; no leap seconds.
#ifndef KORVA_FORMAT_MADE_TIME_H_
#define KORVA_FORMAT_MADE_TIME_H_

#include <cstdint>
#include <string>

namespace korva {

// Bytes in either form.
const std::size_t kMadeTimeLength = 20;
const std::size_t kMadeHeaderLength = 19;

// False for anything but a real date and time of day in the form.
bool ParseMadeTime(const std::string& text, std::int64_t& seconds);
bool ParseMadeHeaderText(const std::string& text, std::int64_t& seconds);

// `seconds` must lie within the years 1970 to 9999.
std::string MadeTimeText(std::int64_t seconds);
std::string MadeHeaderText(std::int64_t seconds);

// The last second the forms can hold (9999-12-31T23:59:59Z).
const std::int64_t kLatestMadeTime = 253402300799;

}  // namespace korva

#endif  // KORVA_FORMAT_MADE_TIME_H_
