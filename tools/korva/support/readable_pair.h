// SPDX-License-Identifier: MIT
// A data directory's pair opened to read every entry, for the commands
// that walk a whole list (unpack, managed-by), with the message a user
// reads when it cannot be.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_READABLE_PAIR_H_
#define KORVA_TOOLS_KORVA_SUPPORT_READABLE_PAIR_H_

#include <string>

#include "examine/pair_reading.h"

namespace korva {
namespace tool {

// The pair in `directory` opened for the readers: false with `error` (the
// file's name and the problem) when it is not one a lookup could answer
// from.
bool OpenReadablePair(const std::string& directory, inspect::ReadablePair& pair,
                      std::string& error);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_READABLE_PAIR_H_
