#include "platform/platform.h"

#include <cstring>

namespace korva {

namespace {
const Platform* g_installed = nullptr;
}  // namespace

const Platform& Os() { return g_installed ? *g_installed : NativePlatform(); }

void SetPlatformForTesting(const Platform* platform) { g_installed = platform; }

std::string FileSystemName(const std::string& name) {
  // Names longer than 255 bytes are cut rather than refused: the open then
  // fails in practice, and the caller treats that like any absent file.
  return name.size() > kMaxFileNameBytes ? name.substr(0, kMaxFileNameBytes)
                                         : name;
}

bool IsPattern(const std::string& name) {
  return HasPatternCharacter(name.data(), name.size());
}

// Every file name of every lookup passes here: two memchr scans, which
// take the bytes many at a time, rather than a test of each byte.
bool HasPatternCharacter(const char* name, std::size_t length) {
  return std::memchr(name, '*', length) != nullptr ||
         std::memchr(name, '?', length) != nullptr;
}

}  // namespace korva
