// SPDX-License-Identifier: MIT
// Installing a publisher's release into a data directory, the way apt
// takes a signed repository: everything is fetched and verified before
// anything in place is touched, and the pair is switched in by the
// packer's publisher (pack/publisher.h), so a logging program answering
// from the directory meanwhile sees the old pair or the new one.
//
// The steps, in order (each named in a failure's message):
//   fetch manifest      ADDRESS/KORVA.MAN (at most kLargestManifest bytes)
//   fetch signature     ADDRESS/KORVA.SIG
//   verify signature    against a trusted key of the id it names
//   read manifest       every line checked
//   compare issues      an older issue than the installed one is refused
//                       (allow_older), the same one is up to date
//   check tool version  a release needing a newer tool is refused
//   download FILE       into a temporary in the directory, at most the
//                       manifest's size ("korva-update-HOST-PID-TOKEN.FILE",
//                       removed by the next update once PID is gone)
//   check FILE          its size and SHA-256 against the manifest
//   install             the publisher's atomic switch
//   keep manifest       KORVA.MAN, KORVA.SIG and KORVA.SRC (the address, the
//                       key, the time installed) beside the pair, each
//                       replaced whole, for korva info; a failure here is
//                       a warning, the pair being in
// A failure before `install` leaves every file in place byte for byte.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_RELEASE_UPDATE_H_
#define KORVA_TOOLS_KORVA_SUPPORT_RELEASE_UPDATE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/korva/support/release_manifest.h"

namespace korva {
namespace tool {

struct UpdateRequest {
  std::string directory;  // absolute, the data directory to update
  std::string address;    // the release's address, no final '/'
  bool check_only = false;
  bool allow_older = false;
  std::vector<std::string> key_directories;  // every *.pub in each is trusted
  std::vector<std::string> key_files;        // and these
  std::string tool_version;                  // this tool's, MAJOR.MINOR.PATCH
  int timeout_ms = 30000;                    // connect and stall
  std::string trust_file;                    // for HTTPS, "" for the system's
  // Said to the user as the run goes (leftovers removed, waits).
  std::function<void(const std::string& note)> note;
  // Told the bytes of `what` fetched so far and its size (-1 unknown).
  std::function<void(const std::string& what, std::int64_t done, std::int64_t total)> progress;
};

enum class UpdateOutcome {
  kInstalled,       // the new issue is in place
  kUpToDate,        // the installed issue is the publisher's (or newer, said)
  kNewerAvailable,  // check_only: the publisher has a newer issue
  kFailed,          // `step` and `error` say what; nothing changed
};

struct UpdateReport {
  UpdateOutcome outcome = UpdateOutcome::kFailed;
  std::string step;   // the step that failed
  std::string error;  // what went wrong, naming the file or address
  bool has_installed = false;
  std::int32_t installed_issue = 0;  // before the run
  ReleaseManifest offered;           // once read
  bool offered_read = false;
  std::string key_id;                // the key that signed it
  std::vector<std::string> warnings;
};

UpdateReport RunUpdate(const UpdateRequest& request);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_RELEASE_UPDATE_H_
