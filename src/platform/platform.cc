// SPDX-License-Identifier: MIT
#include "platform/platform.h"

#include <cstring>

#include "platform/held_file_retry.h"

namespace korva {

// The address of the backend's table is known at link time: this pointer
// holds it from the start, whatever order the files' objects are made in.
const Platform* g_current_platform = &kNativePlatform;

void SetPlatformForTesting(const Platform* platform) {
  g_current_platform = platform ? platform : &kNativePlatform;
}

namespace {
void (*g_holder_pause)(std::uint32_t) = nullptr;
}  // namespace

void PauseForHolder(std::uint32_t microseconds) {
  if (g_holder_pause)
    g_holder_pause(microseconds);
  else
    BackendPause(microseconds);
}

void SetHolderPauseForTesting(void (*pause)(std::uint32_t microseconds)) {
  g_holder_pause = pause;
}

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
