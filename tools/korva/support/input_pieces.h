// SPDX-License-Identifier: MIT
// A file the user names ("-" for standard input), read front to back in
// pieces, so that a command can go through inputs far larger than the
// memory it wants to take. The tests hand a reader the same bytes in
// pieces of any size through PieceSource. Files are opened and read
// through the system seam (Files()).
#ifndef KORVA_TOOLS_KORVA_SUPPORT_INPUT_PIECES_H_
#define KORVA_TOOLS_KORVA_SUPPORT_INPUT_PIECES_H_

#include <cstddef>
#include <functional>
#include <string>

#include "platform/file_system.h"

namespace korva {
namespace tool {

// Appends at most `most` bytes to `buffer`: false on a read error (with
// `error` set); `got` 0 at the end.
typedef std::function<bool(std::string& buffer, std::size_t most, std::size_t& got,
                           std::string& error)>
    PieceSource;

class InputPieces {
 public:
  InputPieces() = default;
  ~InputPieces();
  InputPieces(const InputPieces&) = delete;
  InputPieces& operator=(const InputPieces&) = delete;

  // Opens `path` ("-": standard input, every byte as it is). False with
  // `error` naming the file and the reason ("cannot be opened (...)", "is
  // a directory").
  bool Open(const std::string& path, std::string& error);
  // The reads of the open file, as a PieceSource.
  PieceSource Source();

 private:
  OpenedFile file_ = kNotOpened;
  std::string name_;
};

// A source of the bytes of `text`, `piece` bytes at a time at most.
PieceSource TextPieces(const std::string& text, std::size_t piece);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_INPUT_PIECES_H_
