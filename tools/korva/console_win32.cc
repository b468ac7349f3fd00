/*
 * Terminal test and binary output through the C runtime's file descriptors.
 */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "tools/korva/console.h"

namespace korva {
namespace tool {

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void UseBinaryStdout() {
  // Text already buffered must leave under the old mode.
  fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

std::string ShownPath(const std::string& path) { return path; }

}  // namespace tool
}  // namespace korva
