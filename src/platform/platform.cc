#include "platform/platform.h"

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
  // Every file name of every lookup passes here: a plain loop, not
  // find_first_of's search of the two-character set at each byte.
  for (char c : name)
    if (c == '*' || c == '?') return true;
  return false;
}

}  // namespace korva
