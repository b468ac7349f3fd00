// SPDX-License-Identifier: MIT
#include "bench/peer_stores.h"

#if KORVA_BENCH_PEERS
#include <cdb.h>
#include <fcntl.h>
#include <lmdb.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#endif

namespace korva {
namespace bench {

#if KORVA_BENCH_PEERS

// The three lookups, each a function of its own with external linkage so
// that an instruction count (callgrind --toggle-collect) can name it.
[[gnu::noinline]] std::size_t CdbFind(struct cdb& db, const std::string& key, char* room,
                                     std::size_t size);
// The copy must happen while `txn` is live, for the value LMDB hands back points into its map and
// not into memory of the caller's.
std::size_t LmdbFind(MDB_txn* txn, MDB_dbi dbi, const std::string& key, char* room,
                     std::size_t size);
// With the NUL padding, memcmp over the full 16 bytes puts "AB" before "AB1", as std::string does,
// so the order from SortedOrder is the order ArrayFind searches. The record is written to the file
// as it lies in memory, 16 + 4 + 4 = 24 bytes, so a change of layout needs the files written
// again.
struct ArrayRecord {
  char key[16];  // blank-free key, NUL padded: memcmp gives key order
  std::uint32_t offset;
  // The texts carry no terminator in the file; this length is what ends one, and ArrayFind adds
  // the NUL in the caller's room.
  std::uint32_t length;
};
std::size_t ArrayFind(const ArrayRecord* records, std::size_t count, const char* texts,
                      const std::string& key, char* room, std::size_t size);

std::size_t CdbFind(struct cdb& db, const std::string& key, char* room, std::size_t size) {
  // cdb_find gives 0 for a missing key and a negative number for an error; both end as a miss. On
  // a hit it leaves the value's place in `db`, which the calls below read, so two threads cannot
  // share one `struct cdb`.
  if (cdb_find(&db, key.data(), static_cast<unsigned>(key.size())) <= 0) return 0;
  const unsigned length = cdb_datalen(&db);
  // One byte is kept for the NUL: with a room of 16, a text of 15 bytes fits and one of 16 returns
  // 0. A stored empty text returns 0 as well, the same as a miss.
  if (length >= size) return 0;
  std::memcpy(room, cdb_get(&db, length, cdb_datapos(&db)), length);
  room[length] = '\0';
  return length;
}

std::size_t LmdbFind(MDB_txn* txn, MDB_dbi dbi, const std::string& key, char* room,
                     std::size_t size) {
  MDB_val k{key.size(), const_cast<char*>(key.data())};
  MDB_val v;
  // The test for size must come after mdb_get has succeeded, since only then is `v` filled in.
  if (mdb_get(txn, dbi, &k, &v) != MDB_SUCCESS || v.mv_size >= size) return 0;
  std::memcpy(room, v.mv_data, v.mv_size);
  room[v.mv_size] = '\0';
  return v.mv_size;
}

std::size_t ArrayFind(const ArrayRecord* records, std::size_t count, const char* texts,
                      const std::string& key, char* room, std::size_t size) {
  // WriteArray leaves out keys longer than the field, so such a key cannot be found, and the copy
  // below would run past `wanted`.
  if (key.size() > sizeof records->key) return 0;
  // The zeroed array pads the key just as WriteArray pads the stored one; without that a short key
  // would never compare equal.
  char wanted[sizeof records->key] = {};
  std::memcpy(wanted, key.data(), key.size());
  // The range searched is [low, high), empty when the two meet. With 5 records and the key in
  // record 3, mid is 2 (too small, low = 3), then 4 (too large, high = 4), then 3. A count of 0
  // skips the loop.
  std::size_t low = 0, high = count;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const int order = std::memcmp(records[mid].key, wanted, sizeof wanted);
    if (order == 0) {
      const std::uint32_t length = records[mid].length;
      if (length >= size) return 0;
      std::memcpy(room, texts + records[mid].offset, length);
      room[length] = '\0';
      return length;
    }
    if (order < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return 0;
}

namespace {

// Sorts indexes and leaves the pairs in place, so no strings are moved or copied. For keys "C",
// "A", "B" the result is 1, 2, 0. LMDB's append mode and the binary search both rest on this
// order.
std::vector<std::size_t> SortedOrder(const std::vector<ListEntry>& pairs) {
  std::vector<std::size_t> order(pairs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return pairs[a].key < pairs[b].key; });
  return order;
}

// --- tinycdb ---------------------------------------------------------------

class CdbReader : public PeerReader {
 public:
  explicit CdbReader(const std::string& path) {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && cdb_init(&db_, fd_) == 0) ok_ = true;
  }
  ~CdbReader() override {
    // cdb_free releases the mapping but leaves the descriptor open, hence the separate close,
    // which is also needed when cdb_init failed.
    if (ok_) cdb_free(&db_);
    if (fd_ >= 0) close(fd_);
  }
  std::size_t Find(const std::string& key, char* room, std::size_t size) override {
    return ok_ ? CdbFind(db_, key, room, size) : 0;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
  struct cdb db_;
};

// Holds only the path: the file is first opened when a reader is made, so a missing file shows up
// as readers that find nothing.
class CdbStore : public PeerStore {
 public:
  explicit CdbStore(std::string path) : path_(std::move(path)) {}
  const char* Name() const override { return "tinycdb"; }
  std::unique_ptr<PeerReader> NewReader() override {
    return std::make_unique<CdbReader>(path_);
  }

 private:
  std::string path_;
};

// Builds the database under a ".partial" name and renames it at the end, so `path` never holds a
// half-written file. The pairs go in as they come, since a cdb is looked up by hash and needs no
// order.
bool WriteCdb(const std::string& path, const std::vector<ListEntry>& pairs) {
  const std::string partial = path + ".partial";
  const int fd = open(partial.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct cdb_make make;
  bool ok = cdb_make_start(&make, fd) == 0;
  for (std::size_t i = 0; ok && i < pairs.size(); ++i)
    ok = cdb_make_add(&make, pairs[i].key.data(), static_cast<unsigned>(pairs[i].key.size()),
                      pairs[i].text.data(), static_cast<unsigned>(pairs[i].text.size())) == 0;
  ok = cdb_make_finish(&make) == 0 && ok;
  // The call stands left of `&&` so that the descriptor is closed after a failure too; a failed
  // close also keeps the file from being renamed into place.
  ok = close(fd) == 0 && ok;
  return ok && std::rename(partial.c_str(), path.c_str()) == 0;
}

// --- LMDB ------------------------------------------------------------------

class LmdbReader : public PeerReader {
 public:
  // One read transaction is begun here and kept for the reader's life, so a timed Find pays for
  // the lookup alone and not for starting a transaction.
  LmdbReader(MDB_env* env, MDB_dbi dbi) : dbi_(dbi) {
    if (mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn_) != MDB_SUCCESS) txn_ = nullptr;
  }
  ~LmdbReader() override {
    if (txn_) mdb_txn_abort(txn_);
  }
  std::size_t Find(const std::string& key, char* room, std::size_t size) override {
    return txn_ ? LmdbFind(txn_, dbi_, key, room, size) : 0;
  }

 private:
  MDB_txn* txn_ = nullptr;
  MDB_dbi dbi_;
};

// Owns the environment its readers borrow: they must be destroyed before the store, since closing
// the environment unmaps the data under their transactions.
class LmdbStore : public PeerStore {
 public:
  ~LmdbStore() override {
    if (env_) mdb_env_close(env_);
  }
  // To be called once, before NewReader. After a failure the environment may still be set, and the
  // destructor closes it.
  bool Open(const std::string& path, std::size_t map_size) {
    if (mdb_env_create(&env_) != MDB_SUCCESS) return false;
    // The limits have to be set between creating and opening the environment. The map size is the
    // one WriteLmdb used, so the whole file fits in the map.
    mdb_env_set_mapsize(env_, map_size);
    mdb_env_set_maxreaders(env_, 256);
    // One read transaction per reader, which need not be the thread's;
    // nothing writes the file while it is read, so no lock table is kept.
    if (mdb_env_open(env_, path.c_str(), MDB_NOSUBDIR | MDB_RDONLY | MDB_NOTLS | MDB_NOLOCK, 0644) !=
        MDB_SUCCESS)
      return false;
    MDB_txn* txn = nullptr;
    if (mdb_txn_begin(env_, nullptr, MDB_RDONLY, &txn) != MDB_SUCCESS) return false;
    const bool ok = mdb_dbi_open(txn, nullptr, 0, &dbi_) == MDB_SUCCESS;
    // Ends the transaction by commit although it only read: that is how LMDB keeps a newly opened
    // handle usable in later transactions, here those of the readers.
    mdb_txn_commit(txn);
    return ok;
  }
  const char* Name() const override { return "LMDB"; }
  std::unique_ptr<PeerReader> NewReader() override {
    return std::make_unique<LmdbReader>(env_, dbi_);
  }

 private:
  MDB_env* env_ = nullptr;
  MDB_dbi dbi_ = 0;
};

// Adds 16 bytes a pair for overhead, triples the sum and adds 64 MiB, so that even an empty list
// has room. For 1000 pairs of 6-byte keys and 20-byte texts: 42,000 bytes, tripled 126,000, plus
// 67,108,864. The map size is a ceiling; a put past it fails.
std::size_t LmdbMapSize(const std::vector<ListEntry>& pairs) {
  std::size_t bytes = 0;
  for (const ListEntry& e : pairs) bytes += e.key.size() + e.text.size() + 16;
  return 3 * bytes + (std::size_t{64} << 20);
}

// Fills a new database in key order, in transactions of up to 100,000 pairs, and syncs once at the
// end. `order` must come from SortedOrder over the same `pairs`.
bool WriteLmdb(const std::string& path, const std::vector<ListEntry>& pairs,
               const std::vector<std::size_t>& order) {
  // Old data has to go first: appending to a database that already holds greater keys would fail.
  // With MDB_NOSUBDIR the path is the data file itself and the lock file is its name plus "-lock".
  std::remove(path.c_str());
  std::remove((path + "-lock").c_str());
  MDB_env* env = nullptr;
  if (mdb_env_create(&env) != MDB_SUCCESS) return false;
  mdb_env_set_mapsize(env, LmdbMapSize(pairs));
  bool ok = mdb_env_open(env, path.c_str(),
                         MDB_NOSUBDIR | MDB_WRITEMAP | MDB_NOSYNC | MDB_MAPASYNC, 0644) ==
            MDB_SUCCESS;
  MDB_dbi dbi = 0;
  // With 250,000 pairs the batches start at 0, 100,000 and 200,000, and the last one holds 50,000.
  for (std::size_t from = 0; ok && from < order.size(); from += 100000) {
    MDB_txn* txn = nullptr;
    ok = mdb_txn_begin(env, nullptr, 0, &txn) == MDB_SUCCESS &&
         mdb_dbi_open(txn, nullptr, 0, &dbi) == MDB_SUCCESS;
    for (std::size_t i = from; ok && i < order.size() && i < from + 100000; ++i) {
      const ListEntry& e = pairs[order[i]];
      MDB_val k{e.key.size(), const_cast<char*>(e.key.data())};
      MDB_val v{e.text.size(), const_cast<char*>(e.text.data())};
      // MDB_APPEND puts the pair after the last one without a search and refuses a key that is not
      // greater than it, so a duplicate key makes the whole write fail.
      ok = mdb_put(txn, dbi, &k, &v, MDB_APPEND) == MDB_SUCCESS;
    }
    // Also reached after a failed put, because the transaction must end before the environment is
    // closed; `ok` stays false then.
    if (txn) ok = mdb_txn_commit(txn) == MDB_SUCCESS && ok;
  }
  // The environment was opened with MDB_NOSYNC, so commits did not flush; the 1 forces a
  // synchronous flush all the same.
  if (ok) ok = mdb_env_sync(env, 1) == MDB_SUCCESS;
  mdb_env_close(env);
  std::remove((path + "-lock").c_str());
  return ok;
}

// --- the sorted array --------------------------------------------------------

class ArrayReader : public PeerReader {
 public:
  ArrayReader(const ArrayRecord* records, std::size_t count, const char* texts)
      : records_(records), count_(count), texts_(texts) {}
  std::size_t Find(const std::string& key, char* room, std::size_t size) override {
    return ArrayFind(records_, count_, texts_, key, room, size);
  }

 private:
  const ArrayRecord* records_;
  std::size_t count_;
  const char* texts_;
};

// The file is an 8-byte count, then the 24-byte records, then the texts run together. With 1000
// records the texts begin at 8 + 24,000 = 24,008.
class ArrayStore : public PeerStore {
 public:
  ~ArrayStore() override {
    if (map_ != MAP_FAILED) munmap(map_, size_);
  }
  bool Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // The count must be there to be read. A shorter file leaves `map_` at MAP_FAILED and is
    // refused below; an empty list gives exactly 8 bytes and opens.
    if (fstat(fd, &st) == 0 && st.st_size >= 8) {
      size_ = static_cast<std::size_t>(st.st_size);
      map_ = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
    }
    // The mapping stays valid after its descriptor is closed, so only the mapping is left to
    // release.
    close(fd);
    if (map_ == MAP_FAILED) return false;
    const char* bytes = static_cast<const char*>(map_);
    std::uint64_t count = 0;
    std::memcpy(&count, bytes, sizeof count);
    count_ = static_cast<std::size_t>(count);
    records_ = reinterpret_cast<const ArrayRecord*>(bytes + 8);
    texts_ = bytes + 8 + count_ * sizeof(ArrayRecord);
    return 8 + count_ * sizeof(ArrayRecord) <= size_;
  }
  const char* Name() const override { return "binary search, mapped array"; }
  std::unique_ptr<PeerReader> NewReader() override {
    return std::make_unique<ArrayReader>(records_, count_, texts_);
  }

 private:
  // MAP_FAILED, not null, marks "nothing mapped", the same value mmap returns on failure, so one
  // test covers both cases.
  void* map_ = MAP_FAILED;
  std::size_t size_ = 0;
  const ArrayRecord* records_ = nullptr;
  std::size_t count_ = 0;
  const char* texts_ = nullptr;
};

bool WriteArray(const std::string& path, const std::vector<ListEntry>& pairs,
                const std::vector<std::size_t>& order) {
  std::vector<ArrayRecord> records;
  std::string texts;
  for (std::size_t i : order) {
    const ListEntry& e = pairs[i];
    // A key over 16 bytes is left out, so the array can hold fewer records than there are pairs;
    // the count written is that of the records.
    if (e.key.size() > sizeof(ArrayRecord{}.key)) continue;
    ArrayRecord r = {};
    std::memcpy(r.key, e.key.data(), e.key.size());
    // Taken before the text is appended: texts of 5 and 7 bytes get offsets 0 and 5. Offsets count
    // from the start of the texts, not of the file.
    r.offset = static_cast<std::uint32_t>(texts.size());
    r.length = static_cast<std::uint32_t>(e.text.size());
    texts += e.text;
    records.push_back(r);
  }
  const std::string partial = path + ".partial";
  FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) return false;
  const std::uint64_t count = records.size();
  bool ok = std::fwrite(&count, sizeof count, 1, out) == 1;
  ok = ok && std::fwrite(records.data(), sizeof(ArrayRecord), records.size(), out) ==
                 records.size();
  ok = ok && std::fwrite(texts.data(), 1, texts.size(), out) == texts.size();
  // fclose flushes what is still buffered, so a full disk may show only here; its result has to
  // count before the rename.
  ok = std::fclose(out) == 0 && ok;
  return ok && std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace

bool PeerStoresAvailable() { return true; }

// All or nothing: the first store that fails drops those already made, though their files stay in
// `dir`. For 1000 pairs the stem is `dir` + "/peer-1000".
std::vector<std::unique_ptr<PeerStore>> MakePeerStores(const std::string& dir,
                                                       const std::vector<ListEntry>& pairs) {
  std::vector<std::unique_ptr<PeerStore>> stores;
  const std::string stem = dir + "/peer-" + std::to_string(pairs.size());
  const std::vector<std::size_t> order = SortedOrder(pairs);
  if (!WriteCdb(stem + ".cdb", pairs)) {
    std::fprintf(stderr, "korva_bench: cannot write %s.cdb\n", stem.c_str());
    return {};
  }
  stores.push_back(std::make_unique<CdbStore>(stem + ".cdb"));
  auto lmdb = std::make_unique<LmdbStore>();
  // The write must finish before the open; `||` keeps that order and skips the open when the write
  // failed.
  if (!WriteLmdb(stem + ".lmdb", pairs, order) ||
      !lmdb->Open(stem + ".lmdb", LmdbMapSize(pairs))) {
    std::fprintf(stderr, "korva_bench: cannot write or open %s.lmdb\n", stem.c_str());
    return {};
  }
  stores.push_back(std::move(lmdb));
  auto array = std::make_unique<ArrayStore>();
  if (!WriteArray(stem + ".array", pairs, order) || !array->Open(stem + ".array")) {
    std::fprintf(stderr, "korva_bench: cannot write or open %s.array\n", stem.c_str());
    return {};
  }
  stores.push_back(std::move(array));
  return stores;
}

#else

bool PeerStoresAvailable() { return false; }
std::vector<std::unique_ptr<PeerStore>> MakePeerStores(const std::string&,
                                                       const std::vector<ListEntry>&) {
  return {};
}

#endif

}  // namespace bench
}  // namespace korva
