// SPDX-License-Identifier: MIT
#include "tools/korva/support/input_pieces.h"

#include <memory>

namespace korva {
namespace tool {

// Hands out input piece by piece, from a file or from a text in memory. Open must succeed before
// Source's function is called, as that function reads the file Open stored; it keeps a pointer to
// this object, so it must not outlive it.
InputPieces::~InputPieces() {
  std::string ignored;  // only read: nothing written can be lost
  if (file_ != kNotOpened) Files().CloseFile(file_, ignored);
}

bool InputPieces::Open(const std::string& path, std::string& error) {
  std::string reason;
  std::int64_t size = -1;
  if (path == "-") {
    name_ = "standard input";
    if (Files().OpenStandardInput(file_, reason) == FileResult::kDone) return true;
    error = name_ + ": cannot be opened (" + reason + ")";
    return false;
  }
  name_ = path;
  if (Files().OpenInput(path, file_, size, reason) == FileResult::kDone) return true;
  error = path + ": " + reason;
  return false;
}

PieceSource InputPieces::Source() {
  return [this](std::string& buffer, std::size_t most, std::size_t& got, std::string& error) {
    const std::size_t old = buffer.size();
    buffer.resize(old + most);
    std::string reason;
    const bool read = Files().ReadUpTo(file_, &buffer[old], most, got, reason);
    // After a failed read the buffer goes back to its old length, with no half-read bytes.
    if (!read) got = 0;
    buffer.resize(old + got);
    if (!read) {
      error = name_ + ": read failed (" + reason + ")";
      return false;
    }
    return true;
  };
}

PieceSource TextPieces(const std::string& text, std::size_t piece) {
  // Copies of the returned function share this position, so each goes on where the last call
  // stopped.
  std::shared_ptr<std::size_t> at = std::make_shared<std::size_t>(0);
  return [text, piece, at](std::string& buffer, std::size_t most, std::size_t& got, std::string&) {
    // Five bytes in pieces of 2 come as 2, 2, 1 and then 0, the end.
    std::size_t count = text.size() - *at;
    if (count > most) count = most;
    if (count > piece) count = piece;
    buffer.append(text, *at, count);
    *at += count;
    got = count;
    return true;
  };
}

}  // namespace tool
}  // namespace korva
