// SPDX-License-Identifier: MIT
// Where the tool writes what it makes, piece by piece.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_BYTE_SINK_H_
#define KORVA_TOOLS_KORVA_SUPPORT_BYTE_SINK_H_

#include <cstddef>
#include <functional>

namespace korva {
namespace tool {

// Takes the next `size` bytes; false when they could not be written,
// which stops the writer.
typedef std::function<bool(const char* data, std::size_t size)> ByteSink;

// Writes a whole file into the sink it is given; false when the sink
// failed.
typedef std::function<bool(const ByteSink& sink)> FileWriter;

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_BYTE_SINK_H_
