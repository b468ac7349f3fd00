// SPDX-License-Identifier: MIT
// A host program for the drive tests: loads KORVA32.DLL with LoadLibraryA
// from its own directory, like a logging program does, and checks one
// KvFindPath call against what the driver script expects. The script lays
// out the drives and copies this program and the DLL into the host
// directory, so the program's own directory is the first candidate.
//
//   find_path_host [options] find DIRECTORY   expect 1 and DIRECTORY
//   find_path_host [options] find --miss      expect 0, Directory untouched
//   find_path_host [options] probe NAME RESULT [NAME RESULT]...
//       FileHasData(NAME) of the core linked into this program must give
//       RESULT, for each pair in turn; used for the pattern names, which KvFindPath only builds from
//       an extended-length host path (Wine hands programs normalised paths).
//
// Options:
//   --mask HEX          GetLogicalDrives must give exactly this mask; the
//                       layout is not trusted otherwise.
//   --attrib h|s|r PATH mark the file hidden, system or read-only first
//                       (the mark is read back before going on).
//   --set-path DIR      KvSetPath(DIR) before the search; afterwards a
//                       lookup must still report DIR, which shows that the
//                       search left DatabaseDir alone.
//
// Directory arguments are written with "/" for "\": a Windows command line
// cannot carry a backslash right before a closing quote ("C:\Program
// Files\KORVA\"). Exit status 0 when every check holds, 1 when one fails,
// 2 for a usage error.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/korva.h"
#include "location/database_discovery.h"

namespace {

typedef std::int32_t(__stdcall* FindPathFunction)(char* Directory);
typedef std::int32_t(__stdcall* SetPathFunction)(const char* Path);
typedef std::int32_t(__stdcall* FindMgrFunction)(const char* Callsign,
                                                 char* Answer);

const char kFill = '\x5A';
int failures = 0;

void Fail(const std::string& what) {
  std::printf("FAIL: %s\n", what.c_str());
  ++failures;
}

std::string Backslashed(std::string text) {
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// The bytes of a buffer, printable, for a failure message.
std::string Shown(const char* bytes, std::size_t count) {
  std::string shown;
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 32 && c < 127) {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

template <typename Function>
Function Export(HMODULE library, const char* name) {
  FARPROC address = GetProcAddress(library, name);
  if (!address) {
    std::printf("FAIL: " KORVA_DLL_NAME " has no export %s\n", name);
    std::exit(1);
  }
  return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

// Wine's mount manager reads the drive links once the scenario's
// wineserver has started, and on a loaded machine the first program can
// ask before it is done (the mask is then 0): the mask is asked again for
// up to ten seconds before a differing one counts.
bool CheckMask(const char* hex) {
  const unsigned long want = std::strtoul(hex, nullptr, 16);
  unsigned long got = GetLogicalDrives();
  for (int waited = 0; got != want && waited < 10000; waited += 50) {
    Sleep(50);
    got = GetLogicalDrives();
  }
  if (got != want) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "GetLogicalDrives gives %08lX, the layout wants %08lX", got,
                  want);
    Fail(text);
    return false;
  }
  return true;
}

bool MarkFile(const std::string& kind, const std::string& path) {
  DWORD attribute = kind == "h"   ? FILE_ATTRIBUTE_HIDDEN
                    : kind == "s" ? FILE_ATTRIBUTE_SYSTEM
                    : kind == "r" ? FILE_ATTRIBUTE_READONLY
                                  : 0;
  if (attribute == 0) {
    Fail("--attrib takes h, s or r, not " + kind);
    return false;
  }
  DWORD before = GetFileAttributesA(path.c_str());
  if (before == INVALID_FILE_ATTRIBUTES ||
      !SetFileAttributesA(path.c_str(),
                          (before & ~FILE_ATTRIBUTE_NORMAL) | attribute) ||
      !(GetFileAttributesA(path.c_str()) & attribute)) {
    Fail("cannot mark " + path + " with " + kind);
    return false;
  }
  return true;
}

void CheckFind(HMODULE library, bool expect_hit, const std::string& expected,
               const std::string& set_path) {
  FindPathFunction find_path = Export<FindPathFunction>(library, "KvFindPath");
  if (!set_path.empty()) {
    SetPathFunction set_path_function =
        Export<SetPathFunction>(library, "KvSetPath");
    set_path_function(set_path.c_str());
  }

  char directory[300];
  std::memset(directory, kFill, sizeof directory);
  const std::int32_t result = find_path(directory);

  if (expect_hit) {
    std::string want = expected;
    want += '\0';
    if (result != 1) Fail("KvFindPath gave " + std::to_string(result) + ", not 1");
    if (std::memcmp(directory, want.data(), want.size()) != 0)
      Fail("Directory holds \"" + Shown(directory, want.size()) +
           "\", not \"" + Shown(want.data(), want.size()) + "\"");
    for (std::size_t i = want.size(); i < sizeof directory; ++i) {
      if (directory[i] != kFill) {
        Fail("KvFindPath wrote past the NUL, at byte " + std::to_string(i));
        break;
      }
    }
  } else {
    if (result != 0) Fail("KvFindPath gave " + std::to_string(result) + ", not 0");
    for (std::size_t i = 0; i < sizeof directory; ++i) {
      if (directory[i] != kFill) {
        Fail("a miss changed byte " + std::to_string(i) + " of Directory: \"" +
             Shown(directory, 40) + "...\"");
        break;
      }
    }
  }

  if (!set_path.empty()) {
    // A lookup names the catalogue it wanted: DatabaseDir + KORMAN.REC.
    FindMgrFunction find_mgr = Export<FindMgrFunction>(library, "KvFindMgr");
    std::vector<char> answer(4096, '\0');
    const std::int32_t code = find_mgr("K1ABC", answer.data());
    std::string want = "KORVA DATABASE NOT FOUND: " + set_path;
    if (set_path.back() != '\\') want += '\\';
    want += "KORMAN.REC";
    if (code != 301 || std::string(answer.data()) != want)
      Fail("after the search a lookup gave " + std::to_string(code) + " \"" +
           std::string(answer.data()) + "\", not 301 \"" + want + "\"");
  }

  if (failures == 0)
    std::printf("ok: KvFindPath gave %d%s%s\n", static_cast<int>(result),
                expect_hit ? " with " : "", expect_hit ? expected.c_str() : "");
}

void CheckProbe(const std::string& name, std::int32_t expected) {
  const std::int32_t got = korva::FileHasData(name);
  if (got != expected) {
    Fail("FileHasData(" + name + ") gave " + std::to_string(got) + ", not " +
         std::to_string(expected));
  } else {
    std::printf("ok: FileHasData(%s) gave %d\n", name.c_str(),
                static_cast<int>(got));
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: find_path_host [--mask HEX] [--attrib h|s|r PATH]... "
               "[--set-path DIR]\n"
               "                      (find DIRECTORY | find --miss | "
               "probe NAME RESULT...)\n"
               "Directory and path arguments use / for \\.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string set_path;
  std::size_t i = 0;
  for (; i < args.size() && args[i].compare(0, 2, "--") == 0; ++i) {
    if (args[i] == "--help") {
      Usage();
      return 0;
    }
    if (i + 1 >= args.size()) return Usage();
    if (args[i] == "--mask") {
      if (!CheckMask(args[++i].c_str())) return 1;
    } else if (args[i] == "--attrib") {
      if (i + 2 >= args.size()) return Usage();
      const std::string kind = args[i + 1];
      if (!MarkFile(kind, Backslashed(args[i + 2]))) return 1;
      i += 2;
    } else if (args[i] == "--set-path") {
      set_path = Backslashed(args[++i]);
    } else {
      return Usage();
    }
  }
  if (i >= args.size()) return Usage();
  const std::string command = args[i];

  if (command == "probe") {
    if (i + 1 == args.size() || (args.size() - i - 1) % 2 != 0) return Usage();
    for (std::size_t pair = i + 1; pair < args.size(); pair += 2)
      CheckProbe(Backslashed(args[pair]),
                 static_cast<std::int32_t>(std::atoi(args[pair + 1].c_str())));
    return failures == 0 ? 0 : 1;
  }
  if (command != "find" || i + 2 != args.size()) return Usage();

  HMODULE library = LoadLibraryA(KORVA_DLL_NAME);
  if (!library) {
    std::printf("FAIL: LoadLibraryA(" KORVA_DLL_NAME ") failed, error %lu\n",
                static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  const bool miss = args[i + 1] == "--miss";
  CheckFind(library, !miss, miss ? "" : Backslashed(args[i + 1]), set_path);
  return failures == 0 ? 0 : 1;
}
