// SPDX-License-Identifier: MIT
#include <unistd.h>

#include "platform/own_process.h"

namespace korva {

unsigned long OwnProcessId() { return static_cast<unsigned long>(getpid()); }

}  // namespace korva
