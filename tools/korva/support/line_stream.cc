// SPDX-License-Identifier: MIT
#include "tools/korva/support/line_stream.h"

namespace korva {
namespace tool {

LineStream::LineStream(PieceSource source, std::size_t most_bytes, std::size_t piece)
    : source_(std::move(source)), most_(most_bytes), piece_(piece == 0 ? 1 : piece) {}

// Drops what was read and appends the next piece; false at the end.
bool LineStream::Fill() {
  if (end_ || failed_) return false;
  buffer_.erase(0, at_);
  at_ = 0;
  std::size_t got = 0;
  if (!source_(buffer_, piece_, got, error_)) {
    failed_ = true;
    return false;
  }
  if (got == 0) end_ = true;
  return got != 0;
}

bool LineStream::Next(std::string& line, bool& too_long, std::size_t& length) {
  line.clear();
  too_long = false;
  length = 0;
  for (;;) {
    if (after_cr_) {
      if (at_ == buffer_.size() && !Fill()) {
        if (failed_) return false;
        after_cr_ = false;
        return false;
      }
      if (buffer_[at_] == '\n') ++at_;
      after_cr_ = false;
    }
    std::size_t stop = at_;
    while (stop < buffer_.size() && buffer_[stop] != '\n' && buffer_[stop] != '\r') ++stop;
    if (stop == buffer_.size()) {
      // No line end in the buffer: a line too long is passed over piece by
      // piece, counting its bytes; otherwise more is read.
      if (length + (stop - at_) > most_) {
        length += stop - at_;
        at_ = stop;
        too_long = true;
      }
      if (Fill()) continue;
      if (failed_) return false;
      if (at_ == buffer_.size() && length == 0 && !too_long) return false;  // the end
      if (!too_long) line.assign(buffer_, at_, buffer_.size() - at_);
      length += buffer_.size() - at_;
      at_ = buffer_.size();
      ++number_;
      return true;
    }
    length += stop - at_;
    if (length > most_) {
      too_long = true;
    } else if (!too_long) {
      line.assign(buffer_, at_, stop - at_);
    }
    at_ = stop + 1;
    if (buffer_[stop] == '\r') {
      if (at_ < buffer_.size()) {
        if (buffer_[at_] == '\n') ++at_;
      } else {
        after_cr_ = true;
      }
    }
    ++number_;
    if (too_long) line.clear();
    return true;
  }
}

}  // namespace tool
}  // namespace korva
