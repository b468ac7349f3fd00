#include "location/database_discovery.h"
namespace korva {
std::int32_t FindDatabasePath(char*) { return 0; }
std::string DriveList() { return ""; }
std::int32_t DrivePresent(const std::string&) { return 0; }
std::int32_t FileHasData(const std::string&) { return 0; }
}  // namespace korva
