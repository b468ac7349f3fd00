// SPDX-License-Identifier: MIT
// A hint that memory will soon be read, for the packer's passes over
// tables far larger than the caches: a hash table's slot or a route's
// bytes fetched a few routes ahead, so that the misses overlap instead of
// waiting one after another. It changes no result.
#ifndef KORVA_PACK_MEMORY_PREFETCH_H_
#define KORVA_PACK_MEMORY_PREFETCH_H_

#include <cstddef>

namespace korva {
namespace pack {

// How many routes ahead the passes fetch: enough to cover a miss to
// memory, few enough that what is fetched is still there when it is read.
constexpr std::size_t kPrefetchAhead = 16;

inline void PrefetchForRead(const void* address) { __builtin_prefetch(address, 0, 3); }
inline void PrefetchForWrite(const void* address) { __builtin_prefetch(address, 1, 3); }

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_MEMORY_PREFETCH_H_
