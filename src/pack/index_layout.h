// SPDX-License-Identifier: MIT
// Where each entry goes in the index, so that the library's bisection finds
// every callsign and its route walk shows every route.
//
// The walk starts at the entry the search found and goes on over following
// entries whose key is the callsign, or the callsign and ":". A callsign
// with several routes therefore has its entries side by side, the first
// carrying the bare callsign:
//
// - Continuation keys ("K1A", "K1A:", "K1A:") when nothing sorts between
//   the callsign and the callsign with ":". In key order ":" (58) sorts
//   after "/" and the digits, so "K1A/P" or "K1A0" would fall between
//   "K1A" and "K1A:" and split the callsign's entries.
// - Otherwise equal keys ("K1A", "K1A", "K1A"). The search stops at the
//   first entry with the key it probes, so the run must begin at the entry
//   the probes meet first. The probes form a binary tree over the entry
//   numbers (each probe splits the open range (L, H) it was made in), and
//   the first entry of a run that the probes meet is the run's shallowest
//   node; that is the run's first entry exactly when the run lies within
//   that entry's own range, that is, ends below its H. Filler entries are
//   put in front of such a run until it starts at an entry whose range
//   holds it.
//
// A filler's key is the key in front of it with the lowest character of
// the alphabet (code CharBase, the blank by default) appended: it sorts
// after that key and before the next callsign (no callsign holds that
// character), it is neither a callsign nor a callsign and ":", so no walk
// goes on over it, and with the blank it can never be asked for, since
// lookups trim the callsign. Fillers at the very start have that character
// alone for their key, which sorts before every callsign.
#ifndef KORVA_PACK_INDEX_LAYOUT_H_
#define KORVA_PACK_INDEX_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "format/overlay_layout.h"

namespace korva {
namespace pack {

// The first index entry's number.
const std::int64_t kFirstEntry = kFirstIndexEntry;

// The entries of one callsign, planned with their keys. The callsigns'
// entries follow each other among the planned entries, so where each
// callsign's first one lies is the sum of the counts before it. Kept to two
// bytes: a list has a million of them.
struct CallsignEntries {
  std::uint8_t count = 0;      // at most the routes an answer shows
  bool equal_keys = false;     // all under the bare callsign
};

// For an index of `entry_count` entries, the H of the range in which entry
// `entry` is probed: the bisection is followed down to it, so no table of
// every entry's range is needed. 0 for a number outside the index.
std::int64_t ProbeRangeEnd(std::int64_t entry_count, std::int64_t entry);

// One entry of the laid-out index: a planned entry, by its place among the
// planned entries (0 or more), or filler k, written -(k + 1). 32 bits: the
// catalogue counts the entries in 32 bits too.
typedef std::int32_t IndexSlot;

// The laid-out index: the planned entries in their order, with fillers
// where runs of equal keys need them. Only the fillers are kept (a few per
// thousand entries as a rule), by their places; every other entry is the
// next planned one.
struct IndexLayout {
  std::int64_t entries = 0;                // planned entries and fillers
  std::vector<std::uint32_t> filler_at;    // each filler's place, 0 first, rising
  std::vector<std::string> filler_keys;    // and its key

  std::int64_t fillers() const { return static_cast<std::int64_t>(filler_at.size()); }
};

// Gives the slot of each entry of a laid-out index in turn, from the first.
class IndexWalk {
 public:
  explicit IndexWalk(const IndexLayout& layout) : layout_(layout) {}
  IndexSlot Next() {
    const std::size_t at = at_++;
    if (filler_ < layout_.filler_at.size() && layout_.filler_at[filler_] == at)
      return -static_cast<IndexSlot>(++filler_);
    return planned_++;
  }

 private:
  const IndexLayout& layout_;
  std::size_t at_ = 0, filler_ = 0;
  IndexSlot planned_ = 0;
};

// The key of planned entry `planned`.
typedef std::function<std::string(std::int64_t planned)> PlannedKey;

// Lays the planned entries out in index order, with fillers where runs of
// equal keys need them, into `layout`. The planned entries are in key
// order, callsign by callsign, as `callsigns` gives them. False only when
// no layout was found (not expected).
bool LayOutIndex(const std::vector<CallsignEntries>& callsigns,
                 const PlannedKey& key_of, std::int32_t char_base, IndexLayout& layout);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_INDEX_LAYOUT_H_
