// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "platform/console.h"

namespace korva {

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
namespace {

// A console, not merely a character device: _isatty is also true for NUL
// (and for /dev/null under Wine), where nobody waits on each answer.
bool IsConsole(FILE* stream) {
  if (_isatty(_fileno(stream)) == 0) return false;
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
}

}  // namespace

bool StdinMayWaitOnAnswers() {
  if (IsConsole(stdin)) return true;
  // Anonymous and named pipes, and sockets, are all of the pipe type.
  return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin)))) ==
         FILE_TYPE_PIPE;
}
bool StdoutIsTerminal() { return IsConsole(stdout); }

void UseBinaryStdout() {
  fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

void UseBinaryStdin() { _setmode(_fileno(stdin), _O_BINARY); }

// The process heap takes blocks of more than half a megabyte straight from
// the system and gives them back when they are freed.
void ReturnLargeBlocksToSystem() {}

long ReadStandardInput(char* buffer, std::size_t size) {
  const unsigned int most = size > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(size);
  return _read(_fileno(stdin), buffer, most);
}

std::string ShownPath(const std::string& path) { return path; }

}  // namespace korva
