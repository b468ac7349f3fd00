#include "lookup/callsign_search.h"
namespace korva {
void FindIndexEntry(const std::string&, std::int32_t& EntryNo, std::string& Key) { EntryNo = 0; Key.clear(); }
}  // namespace korva
