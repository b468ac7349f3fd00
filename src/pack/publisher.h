// SPDX-License-Identifier: MIT
// Publishes a packed list's two files into a directory that lookups in
// other processes may be reading at that very moment.
//
// The catalogue names the overlay, and a lookup opens the catalogue first
// and the overlay by name a moment later. So a new issue is switched in
// one step: the new overlay goes in under its own, new name (complete and
// flushed), then the catalogue is replaced by one rename, and only then is
// the old overlay removed. A lookup at any moment reads the old catalogue
// and finds the old overlay, or the new catalogue and the new overlay.
//
// Every step is made so that a pack killed between any two of them leaves
// a pair that answers as before or as after; the next pack into the
// directory removes what the killed one left. Two packs into one directory
// take turns through a lock file.
#ifndef KORVA_PACK_PUBLISHER_H_
#define KORVA_PACK_PUBLISHER_H_

#include <functional>
#include <string>
#include <vector>

#include "pack/packed_files.h"

namespace korva {
namespace pack {

// The lock file two packs into one directory take turns on.
extern const char kPackLockName[];
// What the last pack published there, so that the next one need not open
// the data files that lookups hold (see publisher.cc).
extern const char kPackRecordName[];

struct PublishOptions {
  // A list of the issue already in the directory, with other content,
  // cannot be switched in one step (the overlay's name stays the same):
  // refused unless this is set, and then replaced in two renames as close
  // together as they can be, a lookup in between getting a wrong answer.
  bool replace_same_issue = false;
  // How long the old overlay is kept after the switch, for lookups that
  // read the old catalogue just before it.
  int grace_milliseconds = 100;
  // How long a rename or removal refused because a lookup holds the file
  // (Windows) is tried again.
  int busy_milliseconds = 5000;
  // How long a pack waits for another pack into the same directory.
  int lock_wait_milliseconds = 60000;
  // Told what the pack did beside writing the pair (leftovers removed,
  // waits), for the user.
  std::function<void(const std::string& note)> note;
  // Test seam: asked after each file step, by name; true stops the pack
  // right there, as if it had been killed, leaving every file as it is.
  std::function<bool(const std::string& step)> stop_after;
};

enum class PublishResult {
  kWritten,    // the directory holds the new pair
  kUnchanged,  // it already held exactly these files
  kFailed,     // nothing changed; `error` says why
  kStopped,    // stopped by the test seam
};

// Writes the catalogue and the overlay of `files` into `directory`
// (created when missing). On kFailed `error` names the file and the
// problem, and the directory answers as before.
PublishResult PublishDataFiles(const PackedFiles& files, const std::string& directory,
                               const PublishOptions& options, std::string& error);

// The same with the default options; false on failure.
bool WriteDataFiles(const PackedFiles& files, const std::string& directory,
                    std::string& error);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_PUBLISHER_H_
