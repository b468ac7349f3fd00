#include "lookup/lookup_driver.h"
namespace korva {
std::int32_t LookUpCallsign(const char*, char*) { return 301; }
std::int32_t LookUpCallsignFull(const char*, char*) { return 301; }
}  // namespace korva
