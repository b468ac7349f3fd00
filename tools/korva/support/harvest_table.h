// SPDX-License-Identifier: MIT
// What korva harvest has seen: for each station, each manager named for it
// with its evidence (QSOs and spots, in how many logs and spot files,
// first and last date, QSLs received). Memory grows with the distinct
// stations and managers, not with the QSOs and spots read.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_HARVEST_TABLE_H_
#define KORVA_TOOLS_KORVA_SUPPORT_HARVEST_TABLE_H_

#include <cstdint>
#include <string>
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
  std::vector<Evidence> seen;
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

class HarvestTable {
 public:
  // One QSO or spot of `call` through `manager` (both upper-cased and
  // valid), on `date` (0: undated), from source number `source` of its
  // kind; `confirmed`: a QSL came back by that route.
  void Add(const std::string& call, const std::string& manager, std::int32_t date,
           SourceKind kind, std::uint32_t source, bool confirmed);
  const std::vector<Station>& stations() const { return stations_; }
  const std::string& Manager(std::uint32_t number) const { return managers_[number]; }

 private:
  std::uint32_t ManagerNumber(const std::string& manager);
  StringNumbers station_of_;
  std::vector<Station> stations_;
  StringNumbers manager_of_;
  std::vector<std::string> managers_;
};

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_HARVEST_TABLE_H_
