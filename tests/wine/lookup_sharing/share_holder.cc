// SPDX-License-Identifier: MIT
// A second process that holds one file open, for the sharing tests: another
// logging program or a list updater that has the catalogue or the overlay
// open while a lookup runs.
//
//   share_holder FILE SHARE READY RELEASE
//
// Opens FILE (an existing file) for reading with the share mode SHARE
// (0, or "rw" for FILE_SHARE_READ | FILE_SHARE_WRITE), signals the named
// event READY once the file is held, and keeps it open until the named
// event RELEASE is signalled. Both events belong to the test, which waits
// for READY or this process's end, whichever comes first; so no step
// depends on timing. Exit status 0 after a hold and release, 2 for a usage
// error, 3 when the file did not open (nothing is signalled then), 4 when
// RELEASE never came.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// Long enough for any test to finish with the file held; a test that dies
// meanwhile does not leave this process behind for ever.
const DWORD kLongestHoldMs = 60000;

int Usage() {
  std::fprintf(stderr, "usage: share_holder FILE 0|rw READY-EVENT RELEASE-EVENT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Usage();
  DWORD share = 0;
  if (std::strcmp(argv[2], "rw") == 0) {
    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  } else if (std::strcmp(argv[2], "0") != 0) {
    return Usage();
  }
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
  HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
  if (!ready || !release) {
    std::fprintf(stderr, "share_holder: events %s, %s not found (error %lu)\n",
                 argv[3], argv[4], static_cast<unsigned long>(GetLastError()));
    return 2;
  }
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, share, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "share_holder: %s did not open (error %lu)\n", argv[1],
                 static_cast<unsigned long>(GetLastError()));
    return 3;
  }
  SetEvent(ready);
  const DWORD waited = WaitForSingleObject(release, kLongestHoldMs);
  CloseHandle(file);
  return waited == WAIT_OBJECT_0 ? 0 : 4;
}
