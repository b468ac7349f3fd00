// SPDX-License-Identifier: MIT
// The packer's bytes: where the overlay's regions lie, the overlay's bytes
// (header, index, text blocks, short blocks) and the catalogue's.
//
// Overlay layout, all offsets counted from 0:
// - header blocks 0 to HeaderLast at 56 * i (HeaderBase 0), at most four,
//   so that they end before the index;
// - index entries 19 to 18 + EntryCount at 13 * n;
// - text blocks 0, 1, ... after the index: block n at 56 * (n + TextBase - 1) - 1;
// - short blocks 0, 1, ... after those: block n at 9 * (n + ShortBase - 1) - 1.
#ifndef KORVA_PACK_OVERLAY_BYTES_H_
#define KORVA_PACK_OVERLAY_BYTES_H_

#include <cstdint>
#include <string>

#include "pack/block_pool.h"
#include "pack/build_report.h"
#include "pack/packed_files.h"
#include "pack/entry_plan.h"
#include "pack/index_layout.h"

namespace korva {
namespace pack {

// The list's settings the files carry.
struct ListSettings {
  std::int32_t issue = 0;
  std::string label;
  std::int32_t char_base = 0;
  std::string made;  // "YYYY-MM-DDTHH:MM:SSZ" or empty

};

// Writes the two files of a planned, laid-out and pooled list into
// `files`. `bytes` are the list's bytes the plan points into. False, with
// the reason in `report`, when the regions pass the catalogue's 32-bit
// numbers.
bool WriteDataFileBytes(const ListSettings& settings, const std::string& bytes,
                        const EntryPlan& plan, const IndexLayout& layout,
                        const BlockPools& pools, BuildReport& report, PackedFiles& files);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_OVERLAY_BYTES_H_
