// SPDX-License-Identifier: MIT
// The lines of an input read in pieces: LF, CR LF and a lone CR each end a
// line (a CR LF split between two pieces too), and a last line without an
// end is a line. A line longer than the bound is not kept: it is given as
// too long, with its length, so that one huge line costs no memory.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_LINE_STREAM_H_
#define KORVA_TOOLS_KORVA_SUPPORT_LINE_STREAM_H_

#include <cstddef>
#include <string>

#include "tools/korva/support/input_pieces.h"

namespace korva {
namespace tool {

class LineStream {
 public:
  LineStream(PieceSource source, std::size_t most_bytes, std::size_t piece = 1 << 20);

  // The next line, without its end, and its number from 1. False at the
  // end of the input or on a read error (error() then says which). A line
  // of more than `most_bytes` comes with `too_long` set, `line` empty and
  // `length` its length.
  bool Next(std::string& line, bool& too_long, std::size_t& length);
  std::size_t number() const { return number_; }
  const std::string& error() const { return error_; }

 private:
  bool Fill();

  PieceSource source_;
  std::size_t most_;
  std::size_t piece_;
  std::string buffer_;
  std::size_t at_ = 0;
  bool end_ = false;
  bool failed_ = false;
  bool after_cr_ = false;  // the last line ended in a CR at a piece's end
  std::size_t number_ = 0;
  std::string error_;
};

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_LINE_STREAM_H_
