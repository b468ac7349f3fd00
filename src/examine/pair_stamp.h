// SPDX-License-Identifier: MIT
// What tells one published pair of data files from the next, learnt
// without holding either file: the five exports read the catalogue and the
// overlay afresh at every lookup, so a command that looks up through them
// stamps the pair after each lookup to see whether the publisher replaced
// it meanwhile.
#ifndef KORVA_INSPECT_PAIR_STAMP_H_
#define KORVA_INSPECT_PAIR_STAMP_H_

#include <string>

#include "platform/file_system.h"

namespace korva {
namespace inspect {

struct PairStamp {
  FileStamp catalogue;       // size -1: no catalogue
  std::string overlay_name;  // as the catalogue names it; "" for none
  FileStamp overlay;         // size -1: no such overlay
  bool operator==(const PairStamp& other) const {
    return catalogue == other.catalogue && overlay_name == other.overlay_name &&
           overlay == other.overlay;
  }
  bool operator!=(const PairStamp& other) const { return !(*this == other); }
};

// The stamp of the pair in the data directory `directory` (as the tool
// names it to the library). `known` is the last stamp taken there: the
// catalogue is read, for the overlay's name, only when its own stamp
// differs from the known one. Every publish replaces the catalogue, and a
// replacement of the same issue's overlay changes the overlay's stamp.
PairStamp StampOfPair(const std::string& directory, const PairStamp& known);

}  // namespace inspect
}  // namespace korva

#endif  // KORVA_INSPECT_PAIR_STAMP_H_
