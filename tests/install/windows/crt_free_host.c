/* SPDX-License-Identifier: MIT */
/* A host with no C runtime at all, for Microsoft-style linkers: linked
 * with lld-link against the shipped <NAME>.lib and a kernel32 import
 * library, so that nothing but the linker and the import library decide
 * how the exports are reached. Sets the directory given as the last word
 * of its command line, looks QA5HH up and writes whether the directory
 * was usable, the result and the answer to standard output. */
#include "korva.h"

typedef unsigned long DWORD;
__declspec(dllimport) void *__stdcall GetStdHandle(DWORD);
__declspec(dllimport) int __stdcall WriteFile(void *, const void *, DWORD,
                                              DWORD *, void *);
__declspec(dllimport) char *__stdcall GetCommandLineA(void);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned);

static char answer[16384];

static void Write(const char *text) {
  DWORD length = 0, written;
  while (text[length]) ++length;
  WriteFile(GetStdHandle((DWORD)-11), text, length, &written, 0);
}

/* The last blank-separated word of the command line: the data directory
 * (the test gives one without blanks). */
static const char *LastWord(const char *line) {
  const char *word = line;
  for (; *line; ++line)
    if (*line == ' ' && line[1] != ' ' && line[1] != '\0') word = line + 1;
  return word;
}

void __stdcall Start(void) {
  int32_t set = KvSetPath(LastWord(GetCommandLineA()));
  answer[0] = '\0';
  int32_t result = KvFindMgr("QA5HH", answer);
  Write(set == 1 ? "set\n" : "not set\n");
  Write(result == -1 ? "-1\n" : "other\n");
  Write(answer);
  ExitProcess(result == -1 ? 0 : 1);
}
