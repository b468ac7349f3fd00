// SPDX-License-Identifier: MIT
// A host program for the missing-overlay case: loads KORVA32.DLL from its
// own directory, as a logging program does, and looks a callsign up in two
// data directories whose catalogue names an overlay that is not there.
//
//   missing_overlay_host READ-ONLY-DIR WRITABLE-DIR
//
// In the directory that cannot be written the lookup reports 302 and
// creates nothing; in the writable one it reports 302 as well and leaves
// an empty overlay behind. The driver script (readonly_dir.sh) runs this
// as an unprivileged user, since Wine run as root creates files in a
// folder without write bits. Prints one "ok:" or "FAIL:" line per check;
// exit status 0 when every check holds, 1 when one fails, 2 for a usage
// error.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/library_binding.h"

namespace {

int failures = 0;

void Check(bool holds, const std::string& what) {
  std::printf("%s: %s\n", holds ? "ok" : "FAIL", what.c_str());
  if (!holds) ++failures;
}

// The bytes of a text with CR and LF made visible, for a failure line.
std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text) shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return shown;
}

// -1 when the file does not exist.
long long SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void LookUpIn(const std::string& dir, bool writable) {
  const korva::LibraryBinding& korva = korva::testing::Korva();
  const std::string overlay = dir + "\\KV7.OVL";
  Check(SizeOf(overlay) == -1, overlay + " is missing before the lookup");
  Check(korva.KvSetPath(dir.c_str()) == 1, "KvSetPath(" + dir + ") finds the catalogue");
  std::vector<char> answer(4096, '\0');
  const std::int32_t result = korva.KvFindMgr("AB1", answer.data());
  Check(result == 302, "lookup in " + dir + " gives 302 (got " + std::to_string(result) + ")");
  const std::string want = overlay + " missing or corrupt.\r\n";
  Check(answer.data() == want, "answer '" + Shown(answer.data()) + "', expected '" + Shown(want) + "'");
  if (writable) {
    Check(SizeOf(overlay) == 0, overlay + " was created empty");
  } else {
    Check(SizeOf(overlay) == -1, "nothing was created as " + overlay);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: missing_overlay_host READ-ONLY-DIR WRITABLE-DIR\n");
    return 2;
  }
  LookUpIn(argv[1], false);
  LookUpIn(argv[2], true);
  // Back to a directory of our own, so that the script may remove the data
  // directories.
  SetCurrentDirectoryA("C:\\");
  return failures == 0 ? 0 : 1;
}
