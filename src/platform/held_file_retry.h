// SPDX-License-Identifier: MIT
// Opens refused only because someone else holds the file, tried again.
//
// The library opens its files without sharing, and so does every other
// Korva lookup: two programs looking up at the same moment meet each other
// at the catalogue or the overlay, each holding it for one lookup (tens of
// microseconds natively, a few hundred under Wine), and the packer holds
// a freshly renamed catalogue for the microseconds until it closes it.
// Reporting such a file as missing would be wrong, so an open refused for
// that reason alone (a sharing violation on Windows, the lock that stands
// in for it on POSIX) is tried again after each pause of the schedule
// below, and only then reported as refused.
//
// The schedule: four short pauses first (10, 20, 40, 80 microseconds: a
// neighbour's lookup is usually about to end), then 124 of 200
// microseconds, 24.95 ms of pauses in all. Waiting is not a queue: a
// neighbour that loops lookups takes the file again at once, so a waiter
// gets in only by trying at a moment when the file is free, and programs
// that look up without pause take turns at a file that serves one lookup
// at a time. Measured with eight such processes: natively no open needed
// more than 16 tries (2 ms); under Wine, where one lookup holds the
// overlay for about 370 microseconds, 3 % of the opens waited more than
// 5 ms and the longest 24 ms. The schedule covers that, and is still too
// short for a person to notice; a file held for longer (a host or an
// editor keeping it open) is reported as before, 25 to 40 ms later. An
// open that succeeds, or fails for any other reason (absent, no
// permission, no descriptor left), never pauses.
#ifndef KORVA_PLATFORM_HELD_FILE_RETRY_H_
#define KORVA_PLATFORM_HELD_FILE_RETRY_H_

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace korva {

// The number of pauses, and the microseconds of pause `i` (from 0).
const std::size_t kHolderPauseCount = 128;
inline std::uint32_t HolderPause(std::size_t i) {
  return i < 4 ? std::uint32_t{10} << i : 200;
}

// Waits at least `microseconds`: the backend's own pause, unless a test
// installed another with SetHolderPauseForTesting.
void PauseForHolder(std::uint32_t microseconds);

// The backend's pause (a sleep natively, a yielding wait on Windows, where
// a sleep lasts a whole timer tick).
void BackendPause(std::uint32_t microseconds);

// Installs `pause` in place of the backend's (nullptr puts it back). A
// test's pause may let go of the file it holds, so that the next try
// opens it without waiting on a clock.
void SetHolderPauseForTesting(void (*pause)(std::uint32_t microseconds));

// Calls `attempt(held)` until it gives a file, or it fails with `held`
// false, or the schedule is spent. `attempt` sets `held` to whether it was
// refused only because someone else holds the file.
template <typename Attempt>
FileHandle OpenWaitingForHolder(Attempt attempt) {
  bool held = false;
  FileHandle file = attempt(held);
  for (std::size_t i = 0; file == kNoFile && held && i < kHolderPauseCount; ++i) {
    PauseForHolder(HolderPause(i));
    held = false;
    file = attempt(held);
  }
  return file;
}

}  // namespace korva

#endif  // KORVA_PLATFORM_HELD_FILE_RETRY_H_
