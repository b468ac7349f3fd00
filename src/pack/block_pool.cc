// SPDX-License-Identifier: MIT
#include "pack/block_pool.h"

#include <algorithm>
#include <string_view>

#include "pack/memory_prefetch.h"
#include "pack/text_hash.h"

namespace korva {
namespace pack {

namespace {

// Block number + 1 by a hash of the block's text; 0 is empty.
struct BlockTable {
  explicit BlockTable(std::size_t texts) {
    std::size_t size = 16;
    while (size < 2 * texts) size <<= 1;
    slots.assign(size, 0);
  }
  std::vector<std::uint32_t> slots;
};

std::uint64_t HashOfText(std::string_view text) { return HashText(text); }

// The number of the block holding the text of planned route `planned`,
// a new one at the end of `blocks` when no block holds it yet.
// `hash` is HashOfText of that text.
std::int32_t Number(const std::string& bytes, const std::vector<PlannedRoute>& routes,
                    BlockTable& numbers, std::vector<std::uint32_t>& blocks,
                    std::size_t planned, std::uint64_t hash) {
  const std::string_view text = routes[planned].Text(bytes);
  const std::size_t mask = numbers.slots.size() - 1;
  for (std::size_t at = static_cast<std::size_t>(hash) & mask;;
       at = (at + 1) & mask) {
    std::uint32_t& slot = numbers.slots[at];
    if (slot == 0) {
      blocks.push_back(static_cast<std::uint32_t>(planned));
      slot = static_cast<std::uint32_t>(blocks.size());
      return static_cast<std::int32_t>(blocks.size() - 1);
    }
    if (routes[blocks[slot - 1]].Text(bytes) == text) return static_cast<std::int32_t>(slot - 1);
  }
}

std::uint32_t BlockField(std::size_t number) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(number, (1u << 18) - 1));
}

}  // namespace

// Identical blocks are written once. A block's bytes follow from its route
// text alone (texts are trimmed, so no two pad to the same block), so the
// texts themselves number the blocks, in index order. The texts seen are
// kept in an open-addressed table of block numbers by a hash of the text,
// so no text is copied.
bool PoolBlocks(const std::string& bytes, EntryPlan& plan, BlockPools& pools,
                BuildReport& report) {
  std::size_t texts = 0, shorts = 0;
  for (const PlannedRoute& planned : plan.routes) {
    if (planned.Kind() == EntryKind::kTextBlock) ++texts;
    if (planned.InShortBlock()) ++shorts;
  }
  // The block lists' room is taken before the tables', so that the
  // tables, let go at the end, leave no gap below what stays.
  pools.text_blocks.reserve(texts);
  pools.short_blocks.reserve(shorts);
  BlockTable text_numbers(texts), short_numbers(shorts);
  // The planned routes lie in the index in their order. Each text's hash
  // is made kPrefetchAhead routes before its turn, and its slot fetched.
  const std::size_t routes = plan.routes.size();
  std::uint64_t ahead[kPrefetchAhead] = {};
  const auto hash_ahead = [&](std::size_t p) {
    if (p >= routes) return;
    const PlannedRoute& planned = plan.routes[p];
    BlockTable* table = planned.Kind() == EntryKind::kTextBlock ? &text_numbers
                        : planned.InShortBlock()                 ? &short_numbers
                                                                 : nullptr;
    if (table == nullptr) return;
    const std::uint64_t hash = HashOfText(planned.Text(bytes));
    ahead[p % kPrefetchAhead] = hash;
    PrefetchForRead(&table->slots[static_cast<std::size_t>(hash) & (table->slots.size() - 1)]);
  };
  // Half way to its turn, the text of the block its slot names (where it
  // names one: the text to compare) is fetched too.
  const auto text_ahead = [&](std::size_t p) {
    if (p >= routes) return;
    const PlannedRoute& planned = plan.routes[p];
    const bool text = planned.Kind() == EntryKind::kTextBlock;
    if (!text && !planned.InShortBlock()) return;
    const BlockTable& table = text ? text_numbers : short_numbers;
    const std::vector<std::uint32_t>& blocks = text ? pools.text_blocks : pools.short_blocks;
    const std::uint32_t slot =
        table.slots[static_cast<std::size_t>(ahead[p % kPrefetchAhead]) & (table.slots.size() - 1)];
    if (slot != 0) PrefetchForRead(plan.routes[blocks[slot - 1]].Text(bytes).data());
  };
  for (std::size_t p = 0; p < kPrefetchAhead; ++p) hash_ahead(p);
  for (std::size_t p = 0; p < routes; ++p) {
    PlannedRoute& planned = plan.routes[p];
    const std::uint64_t hash = ahead[p % kPrefetchAhead];
    hash_ahead(p + kPrefetchAhead);
    text_ahead(p + kPrefetchAhead / 2);
    if (planned.Kind() == EntryKind::kTextBlock)
      planned.block =
          BlockField(Number(bytes, plan.routes, text_numbers, pools.text_blocks, p, hash));
    else if (planned.InShortBlock())
      planned.block =
          BlockField(Number(bytes, plan.routes, short_numbers, pools.short_blocks, p, hash));
  }
  bool ok = true;
  if (static_cast<std::int64_t>(pools.text_blocks.size()) > kMaxBlocks) {
    report.Error(0, "the list needs " + std::to_string(pools.text_blocks.size()) +
                        " different text blocks (routes of more than 12 characters or with "
                        "characters outside the short alphabet); block numbers reach only " +
                        std::to_string(kMaxBlocks));
    ok = false;
  }
  if (static_cast<std::int64_t>(pools.short_blocks.size()) > kMaxBlocks) {
    report.Error(0, "the list needs " + std::to_string(pools.short_blocks.size()) +
                        " different short blocks; block numbers reach only " +
                        std::to_string(kMaxBlocks));
    ok = false;
  }
  return ok;
}

}  // namespace pack
}  // namespace korva
