#include "location/path_setting.h"
namespace korva {
std::int32_t SetDatabasePath(const char*) { return 0; }
std::string DirectoryPart(const std::string&) { return ""; }
std::string HostProgramPath() { return ""; }
}  // namespace korva
