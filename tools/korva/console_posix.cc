#include <unistd.h>

#include "tools/korva/console.h"

namespace korva {
namespace tool {

bool StderrIsTerminal() { return isatty(2) == 1; }

// POSIX streams never translate line ends.
void UseBinaryStdout() {}

}  // namespace tool
}  // namespace korva
