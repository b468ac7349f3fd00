// SPDX-License-Identifier: MIT
// How one route becomes one index entry: the choice of its kind and the
// characters it stores, within what the overlay's packings can hold.
//
// An index entry has sixteen 6-bit characters (codes CharBase to
// CharBase + 63): the key, a marker, then either the route itself (marker
// "=") or a three-digit block number (markers "<", ">", "@"), the marker
// standing at character 12 at the latest. A short block holds twelve 6-bit
// characters, a text block 63 characters of seven bits, the last of which
// must be below 64. The composer trims blanks, so shorter texts are padded
// with blanks.
#ifndef KORVA_PACK_ENTRY_ENCODING_H_
#define KORVA_PACK_ENTRY_ENCODING_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "pack/route_list.h"

namespace korva {
namespace pack {

enum class EntryKind : std::uint8_t {
  kInline,      // "=": the route follows the key in the entry
  kShortBlock,  // "<": the route is in a short block
  kTextBlock,   // ">": the route is in a text block
  kNotVia,      // "@": "is NOT via" the route in a short block
  kFiller,      // no route: keeps the index positions the search needs
};

// One index entry as the encoder takes it.
struct PlannedEntry {
  std::string key;
  EntryKind kind = EntryKind::kFiller;
  // Inline: the characters after the marker, padded to the end of the
  // entry. Short block: its 12 characters. Text block: its 64 characters,
  // the first of which is not part of the text.
  std::string payload;
  std::int32_t block = 0;  // block number, for the block kinds
};

// Longest key an entry with a block number can carry: the marker at 13.
const std::size_t kMaxBlockKey = 12;
// Longest key an inline entry can carry with a route of at least one
// character after the marker.
const std::size_t kMaxInlineKey = 14;

// How the route is stored under `key` (the callsign, or the callsign and
// ":" for a further route): inline if it fits, then a short block, then a
// text block; a NOT-via route (`not_via`) must fit a short block. Returns
// "" with `kind` set, else the reason route `text` cannot be stored under
// that key.
std::string ChooseEntryKind(std::string_view key, bool not_via, std::string_view text,
                            std::int32_t char_base, EntryKind& kind);

// The characters (into `payload`, whose room is reused) an entry of `kind`
// whose key has `key_size` characters stores for route text `text`: the text padded with blanks to what the
// entry or block holds (a text block's first character a blank too). Only
// for a route ChooseEntryKind gave that kind.
void EntryPayload(EntryKind kind, std::size_t key_size, std::string_view text,
                  std::string& payload);

// A filler entry with `key`: an inline entry with nothing after the marker,
// or, for a 16-character key, the key alone.
PlannedEntry FillerEntry(const std::string& key);

// "" when every character of `callsign` can stand in a key under
// `char_base`; else the reason.
std::string CallsignProblem(std::string_view callsign, std::int32_t char_base);

// The 13 bytes of an entry (byte 12 is not read and stays 0).
void EncodeEntry(const PlannedEntry& entry, std::int32_t char_base,
                 std::uint8_t (&bytes)[13]);

// The same for the entry of a route, built where it lies: its key is
// `callsign`, and ":" after it for a `continuation`; `kind` is what
// ChooseEntryKind gave for `text`, `block` its block number.
void EncodeRouteEntry(std::string_view callsign, bool continuation, EntryKind kind,
                      std::string_view text, std::int32_t block, std::int32_t char_base,
                      std::uint8_t (&bytes)[13]);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_ENTRY_ENCODING_H_
