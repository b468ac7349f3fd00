// SPDX-License-Identifier: MIT
#include "tools/korva/support/input_pieces.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/console.h"

namespace korva {
namespace tool {

InputPieces::~InputPieces() {
  if (file_ && !is_stdin_) std::fclose(file_);
}

bool InputPieces::Open(const std::string& path, std::string& error) {
  name_ = path;
  if (path == "-") {
    UseBinaryStdin();
    file_ = stdin;
    is_stdin_ = true;
    name_ = "standard input";
    return true;
  }
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    error = path + ": cannot be opened (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

PieceSource InputPieces::Source() {
  return [this](std::string& buffer, std::size_t most, std::size_t& got, std::string& error) {
    const std::size_t old = buffer.size();
    buffer.resize(old + most);
    got = std::fread(&buffer[old], 1, most, file_);
    buffer.resize(old + got);
    if (got == 0 && std::ferror(file_)) {
      error =
          name_ + ": read failed" + (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
      return false;
    }
    return true;
  };
}

PieceSource TextPieces(const std::string& text, std::size_t piece) {
  std::shared_ptr<std::size_t> at = std::make_shared<std::size_t>(0);
  return [text, piece, at](std::string& buffer, std::size_t most, std::size_t& got, std::string&) {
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
