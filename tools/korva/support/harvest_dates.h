// SPDX-License-Identifier: MIT
// The dates korva harvest reads (ADIF's YYYYMMDD, the columns of cluster
// logs) and writes (ISO YYYY-MM-DD), held as the number YYYYMMDD so that
// they compare as numbers; 0 is no date.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_HARVEST_DATES_H_
#define KORVA_TOOLS_KORVA_SUPPORT_HARVEST_DATES_H_

#include <cstdint>
#include <string>

namespace korva {
namespace tool {

// YYYYMMDD for a real day of the years 1900 to 2099, else 0.
std::int32_t DateNumber(int year, int month, int day);

// ADIF's QSO_DATE or QSLRDATE: exactly eight digits YYYYMMDD of a real day.
std::int32_t AdifDate(const std::string& field);

// One word as a date column: 2024-11-20, 2024/11/20, 20241120 or
// 20-Nov-2024 (month names in any letter case). 0 when it is none.
std::int32_t DateWord(const std::string& word);

// "2024-11-20".
std::string IsoDate(std::int32_t date);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_HARVEST_DATES_H_
