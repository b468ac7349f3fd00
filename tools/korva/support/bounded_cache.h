// SPDX-License-Identifier: MIT
// What a run has already worked out per callsign, kept within a memory
// budget. A log names the same stations again and again, but a list of a
// million callsigns may name each once: the cache must not grow with it,
// nor cost much when nothing is asked twice.
//
// Two generations: entries go into the young one; when it has used half the
// budget, the old one is dropped and the young one becomes the old one. An
// entry found in the old generation is copied into the young one, so what
// is asked for often stays. Each generation keeps its entries packed one
// after another in one piece of memory, found through an open-addressed
// table of 8-byte slots, so that an entry costs its bytes and a dozen more,
// and dropping a generation frees two blocks.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_BOUNDED_CACHE_H_
#define KORVA_TOOLS_KORVA_SUPPORT_BOUNDED_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {
namespace tool {

// The budget of one batch command's cache: an answer takes some 70 bytes,
// so this holds well over a hundred thousand distinct callsigns' answers,
// a big log's worth, and costs a 32-bit process little.
const std::size_t kRunCacheBytes = std::size_t{16} << 20;

// What is kept for one key: a number and a text.
struct CachedValue {
  std::int32_t number = 0;
  std::string_view text;
};

class BoundedCache {
 public:
  explicit BoundedCache(std::size_t budget_bytes);

  // The value kept for `key`. The text it points to stays valid until the
  // next call of Find or Insert.
  bool Find(std::string_view key, CachedValue& value);

  // Keeps `number` and `text` for `key`, which must not be kept yet. An
  // entry larger than half the budget is not kept.
  void Insert(std::string_view key, std::int32_t number, std::string_view text);

  void Clear();

  // The bytes the two generations hold (entries and tables) and the
  // number of entries kept.
  std::size_t Bytes() const;
  std::size_t Size() const { return young_.count + old_.count; }

 private:
  struct Generation {
    std::string bytes;                 // the entries, one after another
    std::vector<std::uint64_t> slots;  // hash << 32 | offset + 1; 0 is empty
    std::size_t count = 0;
  };

  static bool FindIn(const Generation& generation, std::string_view key, std::uint32_t hash,
                     CachedValue& value);
  void Keep(std::string_view key, std::uint32_t hash, std::int32_t number,
            std::string_view text);
  void StartYoung();

  std::size_t half_;
  Generation young_, old_;
  std::string promoted_;  // an old entry's text, while it moves
};

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_BOUNDED_CACHE_H_
