// SPDX-License-Identifier: MIT
// The packer's block pools: the route texts that go in text blocks and in
// short blocks, each written once however many entries use it.
#ifndef KORVA_PACK_BLOCK_POOL_H_
#define KORVA_PACK_BLOCK_POOL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pack/build_report.h"
#include "pack/entry_plan.h"

namespace korva {
namespace pack {

// Three base-64 digits address blocks 0 to 262143.
const std::int64_t kMaxBlocks = 64 * 64 * 64;

struct BlockPools {
  // The planned route whose text each text block and short block holds,
  // by block number.
  std::vector<std::uint32_t> text_blocks, short_blocks;
};

// Numbers the blocks of the planned routes in `plan`, in index order, and
// writes each planned route's block number into it. `bytes` are the list's
// bytes the plan points into. False, with the reason in `report`, when a
// pool needs more blocks than block numbers reach.
bool PoolBlocks(const std::string& bytes, EntryPlan& plan, BlockPools& pools,
                BuildReport& report);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_BLOCK_POOL_H_
