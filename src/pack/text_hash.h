// SPDX-License-Identifier: MIT
// The hash of the packer's own tables (repeated routes, pooled blocks):
// eight bytes at a time, mixed so that the low bits a table's mask keeps
// depend on every byte. Nothing written depends on it, only how soon a
// table finds what it holds.
#ifndef KORVA_PACK_TEXT_HASH_H_
#define KORVA_PACK_TEXT_HASH_H_

#include <cstdint>
#include <cstring>
#include <string_view>

namespace korva {
namespace pack {

// Adds `bytes` to `hash`, which starts at any value (a table's seed).
inline std::uint64_t HashBytes(std::string_view bytes, std::uint64_t hash) {
  const std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
    at += 8;
    left -= 8;
  }
  std::uint64_t last = 0;
  if (left > 0) std::memcpy(&last, at, left);
  hash = (hash ^ last ^ (static_cast<std::uint64_t>(bytes.size()) << 56)) * kMultiplier;
  // The high bits, where the products gather every byte, folded down.
  hash ^= hash >> 32;
  hash *= 0xD6E8FEB86659FD93ull;
  hash ^= hash >> 32;
  return hash;
}

inline std::uint64_t HashText(std::string_view text) {
  return HashBytes(text, 0x243F6A8885A308D3ull);
}

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_TEXT_HASH_H_
