// SPDX-License-Identifier: MIT
// The read-only stores a host would otherwise pick for point lookups,
// holding exactly the list's key → route-text pairs: a constant database
// (tinycdb), LMDB, and the plain binary search over a sorted array of
// fixed 16-byte keys in a mapped file (the floor of a sorted index's
// search). Each is written from the pairs, then opened for reading once;
// a lookup copies the text found into the caller's room, as a host needs
// it. Native only, where the two libraries were found: elsewhere
// PeerStoresAvailable() is false and nothing is made.
#ifndef KORVA_BENCH_PEER_STORES_H_
#define KORVA_BENCH_PEER_STORES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bench/read_recorder.h"

namespace korva {
namespace bench {

// One reader of a store; a reader belongs to one thread, several readers
// of one store may run at once.
class PeerReader {
 public:
  virtual ~PeerReader() = default;
  // The text of `key` into `room` (`size` bytes), its length returned;
  // 0 when the key is not there or the text does not fit.
  virtual std::size_t Find(const std::string& key, char* room, std::size_t size) = 0;
};

class PeerStore {
 public:
  virtual ~PeerStore() = default;
  virtual const char* Name() const = 0;
  virtual std::unique_ptr<PeerReader> NewReader() = 0;
};

bool PeerStoresAvailable();

// Writes each store into `dir` (files peer-N.cdb, peer-N.lmdb and
// peer-N.array for N pairs, replaced) from `pairs`, sorted by key, and
// opens it; an empty list when a store cannot be made (said on stderr).
std::vector<std::unique_ptr<PeerStore>> MakePeerStores(const std::string& dir,
                                                       const std::vector<ListEntry>& pairs);

}  // namespace bench
}  // namespace korva

#endif  // KORVA_BENCH_PEER_STORES_H_
