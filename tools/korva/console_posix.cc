#include <unistd.h>

#include "tools/korva/console.h"

namespace korva {
namespace tool {

bool StderrIsTerminal() { return isatty(2) == 1; }

// POSIX streams never translate line ends.
void UseBinaryStdout() {}

std::string ShownPath(const std::string& path) {
  const std::size_t last = path.rfind('\\');
  if (last == std::string::npos || path.find('/', last) != std::string::npos) return path;
  std::string shown = path;
  shown[last] = '/';
  return shown;
}

}  // namespace tool
}  // namespace korva
