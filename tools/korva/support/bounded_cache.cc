// SPDX-License-Identifier: MIT
#include "tools/korva/support/bounded_cache.h"

#include <cstring>
#include <utility>

namespace korva {
namespace tool {
namespace {

// An entry: key length, number, text length (4 bytes each), then the key
// and the text.
const std::size_t kEntryHead = 12;
// Must be a power of two: the probes wrap with size - 1 as a bit mask, and doubling keeps it one.
const std::size_t kFirstSlots = 1024;

std::uint32_t HashOf(std::string_view key) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
  return hash;
}

// Copied out byte by byte because an entry may start at any offset, where a direct 32-bit load
// could be misaligned.
std::uint32_t Word(const std::string& bytes, std::size_t at) {
  std::uint32_t word;
  std::memcpy(&word, bytes.data() + at, 4);
  return word;
}

void AppendWord(std::string& bytes, std::uint32_t word) {
  char piece[4];
  std::memcpy(piece, &word, 4);
  bytes.append(piece, 4);
}

// Puts the entry at `offset` into the table, which has room.
void Place(std::vector<std::uint64_t>& slots, std::uint32_t hash, std::size_t offset) {
  const std::size_t mask = slots.size() - 1;
  std::size_t at = hash & mask;
  while (slots[at] != 0) at = (at + 1) & mask;
  // The offset is stored plus one so that an entry at offset 0 whose hash is 0 does not look like
  // an empty slot. Hash 5 at offset 0 gives 0x0000000500000001.
  slots[at] = (std::uint64_t{hash} << 32) | (offset + 1);
}

// Each entry is placed anew from the hash in the upper half of its slot, so no key is read again
// and the packed entries stay where they are.
void GrowSlots(std::vector<std::uint64_t>& slots) {
  std::vector<std::uint64_t> larger(slots.size() * 2, 0);
  for (std::uint64_t slot : slots)
    if (slot != 0) Place(larger, static_cast<std::uint32_t>(slot >> 32), (slot & 0xffffffffu) - 1);
  slots.swap(larger);
}

}  // namespace

BoundedCache::BoundedCache(std::size_t budget_bytes) : half_(budget_bytes / 2) {}

bool BoundedCache::FindIn(const Generation& generation, std::string_view key,
                          std::uint32_t hash, CachedValue& value) {
  // Without a table the mask below would wrap round to all ones and index past the end.
  if (generation.slots.empty()) return false;
  const std::size_t mask = generation.slots.size() - 1;
  // The probe ends at an empty slot at the latest; Keep fills no more than half of a table, so
  // there is one to reach.
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = generation.slots[at];
    if (slot == 0) return false;
    if (static_cast<std::uint32_t>(slot >> 32) != hash) continue;
    const std::size_t offset = (slot & 0xffffffffu) - 1;
    const std::string& bytes = generation.bytes;
    // Two keys may share a 32-bit hash, so the length and then the bytes decide; on a mismatch the
    // probe goes on.
    if (Word(bytes, offset) != key.size() ||
        bytes.compare(offset + kEntryHead, key.size(), key.data(), key.size()) != 0)
      continue;
    value.number = static_cast<std::int32_t>(Word(bytes, offset + 4));
    value.text = std::string_view(bytes.data() + offset + kEntryHead + key.size(),
                                  Word(bytes, offset + 8));
    return true;
  }
}

bool BoundedCache::Find(std::string_view key, CachedValue& value) {
  const std::uint32_t hash = HashOf(key);
  if (FindIn(young_, key, hash, value)) return true;
  if (!FindIn(old_, key, hash, value)) return false;
  // Asked for again: into the young generation, which may drop the old
  // one on the way, so the text is held aside meanwhile.
  promoted_.assign(value.text.data(), value.text.size());
  const std::int32_t number = value.number;
  Keep(key, hash, number, promoted_);
  value.number = number;
  value.text = promoted_;
  return true;
}

void BoundedCache::Insert(std::string_view key, std::int32_t number, std::string_view text) {
  Keep(key, HashOf(key), number, text);
}

void BoundedCache::Keep(std::string_view key, std::uint32_t hash, std::int32_t number,
                        std::string_view text) {
  const std::size_t size = kEntryHead + key.size() + text.size();
  // The entry must fit beside a first table of 8192 bytes, or even a fresh generation would have
  // no room for it.
  if (size + kFirstSlots * 8 > half_) return;
  if (young_.slots.empty()) StartYoung();
  // With 1024 slots the 513th entry is the first to ask for growth: 513 * 2 is more than 1024.
  const bool grow = (young_.count + 1) * 2 > young_.slots.size();
  // The table counts at the size it is about to have, so that growing cannot take the generation
  // past its half of the budget.
  const std::size_t slot_bytes = young_.slots.size() * 8 * (grow ? 2 : 1);
  if (young_.bytes.size() + size + slot_bytes > half_) {
    // This drops the entries of the old generation, so `text` must not point into them.
    old_ = std::move(young_);
    StartYoung();
  } else if (grow) {
    GrowSlots(young_.slots);
  }
  const std::size_t offset = young_.bytes.size();
  AppendWord(young_.bytes, static_cast<std::uint32_t>(key.size()));
  AppendWord(young_.bytes, static_cast<std::uint32_t>(number));
  AppendWord(young_.bytes, static_cast<std::uint32_t>(text.size()));
  young_.bytes.append(key.data(), key.size());
  young_.bytes.append(text.data(), text.size());
  Place(young_.slots, hash, offset);
  ++young_.count;
}

// A new young generation. Its piece of memory is reserved whole: pages
// that are never written cost address space only, and the entries never
// move.
void BoundedCache::StartYoung() {
  young_ = Generation();
  young_.slots.assign(kFirstSlots, 0);
  young_.bytes.reserve(half_);
}

// A generation without slots reads as empty in FindIn, and makes the next Keep start a young one.
void BoundedCache::Clear() {
  young_ = Generation();
  old_ = Generation();
}

// Counts the bytes written, not the larger piece that StartYoung reserves.
std::size_t BoundedCache::Bytes() const {
  return young_.bytes.size() + young_.slots.size() * 8 + old_.bytes.size() +
         old_.slots.size() * 8;
}

}  // namespace tool
}  // namespace korva
