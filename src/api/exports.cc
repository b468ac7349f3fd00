// SPDX-License-Identifier: MIT
// The five exports: argument hand-over, the turn-taking lock, the error
// mode, and the call into the core. Nothing else belongs here.
//
// Hosts do call from several threads, and every export works on the one
// library-wide state, the open data files and the process's current
// directory. Each export therefore holds one library-wide mutex for the
// whole call: calls take turns, and their results are those of the same
// calls made one after another.
#include "api/korva.h"

#include <mutex>

#include "api/library_instance.h"
#include "location/database_discovery.h"
#include "location/path_setting.h"
#include "lookup/lookup_driver.h"
#include "platform/platform.h"

namespace {

std::mutex& CallLock() {
  static std::mutex lock;
  return lock;
}

// Held for the length of one export call: takes the library's turn and
// keeps the system's error dialogs off for every file-system call inside,
// restoring the host's error mode on the way out.
class ExportCall {
 public:
  ExportCall() : turn_(CallLock()), previous_(korva::Os().QuietErrorMode()) {}
  ~ExportCall() { korva::Os().RestoreErrorMode(previous_); }
  ExportCall(const ExportCall&) = delete;
  ExportCall& operator=(const ExportCall&) = delete;

 private:
  std::lock_guard<std::mutex> turn_;
  std::uint32_t previous_;
};

// No exception may cross into the host: the one catch of the library.
// The core reports nothing by exception except running out of memory,
// which the lookup already turns into its 301 or 302 answer; should one get
// here all the same (say while writing that answer, or from taking the
// turn itself), the call ends as for data that cannot be read. The file
// guards below have closed whatever was open.
template <typename Body>
int32_t ExportBody(Body body, int32_t on_failure) {
  try {
    ExportCall call;
    return body();
  } catch (...) {
    return on_failure;
  }
}

static_assert(KvErrNoDatabase == korva::kErrNoDatabase &&
                  KvErrBadOverlay == korva::kErrBadOverlay &&
                  KvErrNoCallsign == korva::kErrNoCallsign,
              "the published result codes are the lookup's");

}  // namespace

extern "C" {

int32_t KORVA_CALL KvFindFull(const char* Callsign, char* Answer) {
  return ExportBody(
      [&] { return korva::LookUpCallsignFull(korva::Library, Callsign, Answer); },
      KvErrBadOverlay);
}

int32_t KORVA_CALL KvFindMgr(const char* Callsign, char* Answer) {
  return ExportBody(
      [&] { return korva::LookUpCallsign(korva::Library, Callsign, Answer); },
      KvErrBadOverlay);
}

int32_t KORVA_CALL KvFindPath(char* Directory) {
  return ExportBody([&] { return korva::FindDatabasePath(Directory); }, 0);
}

int32_t KORVA_CALL KvSetPath(const char* Path) {
  return ExportBody(
      [&] { return korva::SetDatabasePath(korva::Library, Path); }, 0);
}

int32_t KORVA_CALL LIBMAIN(void* /*Instance*/, int32_t Reason,
                           void* /*Reserved*/) {
  // The state was made when the library was loaded; only the answer to the
  // loader is decided here: accept a process attach, and nothing else
  // matters to the system.
  return Reason == 1 ? 1 : 0;
}

}  // extern "C"
