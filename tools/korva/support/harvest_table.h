// SPDX-License-Identifier: MIT
// What korva harvest has seen: for each station, each manager named for it
// with its evidence (QSOs and spots, in how many logs and spot files,
// first and last date, QSLs received). Memory grows with the distinct
// stations and managers, not with the QSOs and spots read.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_HARVEST_TABLE_H_
#define KORVA_TOOLS_KORVA_SUPPORT_HARVEST_TABLE_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace korva {
namespace tool {

enum class SourceKind { kLog, kSpots };

struct Evidence {
  static const std::uint32_t kNoSource = 0xFFFFFFFFu;
  std::uint32_t manager = 0;  // HarvestTable::Manager
  std::uint32_t qsos = 0, spots = 0, confirmed = 0;
  std::uint32_t logs = 0, spot_files = 0;
  std::uint32_t last_log = kNoSource, last_spot_file = kNoSource;
  std::int32_t first = 0, last = 0;  // YYYYMMDD, 0 while undated
  std::uint32_t Count() const { return qsos + spots; }
};

struct Station {
  std::string call;
  std::vector<Evidence> seen;  // in the order the managers were first seen
};

// Numbers of strings kept elsewhere, found by an open-addressed table of
// (hash, number) pairs: no node or copy of the string per entry, and one
// look at the table for most finds.
class StringNumbers {
 public:
  // The number `name(number)` equals `text` under, or kNone.
  template <typename NameOf>
  std::uint32_t Find(const std::string& text, std::uint32_t hash, const NameOf& name) const {
    if (slots_.empty()) return kNone;
    for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[at];
      if (slot.number == 0) return kNone;
      if (slot.hash == hash && name(slot.number - 1) == text) return slot.number - 1;
    }
  }
  void Insert(std::uint32_t hash, std::uint32_t number);
  static std::uint32_t Hash(const std::string& text);
  static const std::uint32_t kNone = 0xFFFFFFFFu;

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t number = 0;  // 0: free, else the number + 1
  };
  void Grow();
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// A station is found by its callsign packed into 64 bits (a harvested
// callsign is at most 12 of the 37 characters A-Z, 0-9 and '/', and 38 to
// the 12th is below 2 to the 63rd), in an open-addressed table whose slot
// also holds the evidence of the station's first manager: one look at the
// table for most QSOs, no callsign compared as a string. A station's other
// managers are chained from its slot. Any other callsign is kept as a
// string and numbered beside.
class HarvestTable {
 public:
  // One QSO or spot of `call` through `manager` (both upper-cased and
  // valid), on `date` (0: undated), from source number `source` of its
  // kind; `confirmed`: a QSL came back by that route.
  void Add(const std::string& call, const std::string& manager, std::int32_t date,
           SourceKind kind, std::uint32_t source, bool confirmed);
  // The stations in the order they were first seen.
  std::size_t StationCount() const { return keys_.size(); }
  Station StationAt(std::size_t number) const;
  const std::string& Manager(std::uint32_t number) const { return managers_[number]; }

  // The 64-bit key of a callsign of at most 12 of A-Z, 0-9 and '/', else
  // kNoKey; and the callsign back from such a key.
  static std::uint64_t KeyOfCall(const std::string& call);
  static std::string CallOfKey(std::uint64_t key);
  static const std::uint64_t kNoKey = ~std::uint64_t{0};

  // Asks the memory for the slot `call` is looked for in first, so that
  // an Add of it a little later finds the slot at hand.
  void Prefetch(const std::string& call) const;

 private:
  static const std::uint32_t kNone = 0xFFFFFFFFu;
  static const std::uint64_t kOddKey = std::uint64_t{1} << 63;  // | the odd call's number
  struct Slot {
    std::uint64_t key = kNoKey;  // kNoKey: free
    std::uint32_t station = kNone;
    std::uint32_t next = kNone;  // the station's second manager's evidence
    Evidence evidence;           // its first manager's
  };
  struct Link {
    Evidence evidence;
    std::uint32_t next = kNone;  // the station's next manager's evidence
  };
  // The evidence of `call` through `manager`, made when new.
  Evidence& EvidenceFor(const std::string& call, const std::string& manager);
  // The slot of the station with `key`; `made` when it is new.
  std::uint32_t SlotOf(std::uint64_t key, bool& made);
  // The first evidence of the odd callsign `call`; kNone for a new one.
  std::uint32_t FirstOfOdd(const std::string& call);
  std::uint32_t NewStation(std::uint64_t key, std::uint32_t where);
  std::uint32_t NewLink(std::uint32_t manager);
  void GrowSlots();
  std::uint32_t ManagerNumber(const std::string& manager);

  std::vector<Slot> slots_;  // a power of two of them, at most half used
  // By station number: its key, and its slot (an odd callsign: its first
  // evidence in links_).
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> where_;
  std::vector<Link> links_;
  std::vector<std::string> odd_calls_;  // callsigns with no 64-bit key
  std::unordered_map<std::string, std::uint32_t> odd_stations_;
  StringNumbers manager_of_;
  std::vector<std::string> managers_;
};

// Adds to a table a few reports behind the reading: each station's slot
// is asked of the memory as its report is queued and is at hand when the
// report is added, instead of every add waiting for the memory in turn.
// The reports are added in the order given; Flush (and the destructor)
// adds those still queued.
class HarvestQueue {
 public:
  explicit HarvestQueue(HarvestTable& table) : table_(table) {}
  ~HarvestQueue() { Flush(); }
  HarvestQueue(const HarvestQueue&) = delete;
  HarvestQueue& operator=(const HarvestQueue&) = delete;

  // As HarvestTable::Add.
  void Add(const std::string& call, const std::string& manager, std::int32_t date,
           SourceKind kind, std::uint32_t source, bool confirmed);
  void Flush();

 private:
  struct Report {
    std::string call, manager;
    std::int32_t date = 0;
    SourceKind kind = SourceKind::kLog;
    std::uint32_t source = 0;
    bool confirmed = false;
  };
  static const std::size_t kAhead = 16;
  void AddOldest();
  HarvestTable& table_;
  Report queued_[kAhead];
  std::size_t oldest_ = 0, count_ = 0;
};

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_HARVEST_TABLE_H_
