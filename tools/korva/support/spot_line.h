// SPDX-License-Identifier: MIT
// One line of a DX-cluster feed as cluster programs print it and loggers
// save it: the spotted callsign, the comment, and the date when the line
// carries one (docs/harvest.md).
//
//   DX de K1ABC:     14025.0  VP2ETN       QSL via JN1RVS     1234Z FN42
//   2024-11-20 12:34 DX de K1ABC: 14025.0 VP2ETN QSL via JN1RVS 1234Z
//    14025.0  VP2ETN      20-Nov-2024 1234Z  QSL via JN1RVS   <K1ABC>
//
// A live spot ("DX de ...") carries only a time; its date is the date
// column a logger put in front of "DX de", if any. A listing line has its
// own date column. A line with only a time is undated: no date is taken
// from other lines.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_SPOT_LINE_H_
#define KORVA_TOOLS_KORVA_SUPPORT_SPOT_LINE_H_

#include <cstdint>
#include <string>

namespace korva {
namespace tool {

struct Spot {
  std::string spotted;   // as written
  std::string comment;   // blanks at its ends dropped
  std::int32_t date = 0;  // YYYYMMDD, 0 when the line has none
};

enum class SpotRead {
  kSpot,     // `spot` is filled
  kNotSpot,  // not a spot line (a banner, an announcement, a blank line)
  kBad,      // a "DX de" line that cannot be read; `problem` says why
};

SpotRead ReadSpotLine(const std::string& line, Spot& spot, std::string& problem);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_SPOT_LINE_H_
