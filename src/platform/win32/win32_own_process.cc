// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/own_process.h"

namespace korva {

unsigned long OwnProcessId() { return static_cast<unsigned long>(GetCurrentProcessId()); }

}  // namespace korva
