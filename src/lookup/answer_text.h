// SPDX-License-Identifier: MIT
// The room a list of the handle interface composes its answers in: bytes
// appended inline with one bounds check each, grown only when an answer
// is longer than any before it, and the title line kept at its start from
// one lookup to the next, so that a lookup writes only what follows it.
#ifndef KORVA_LOOKUP_ANSWER_TEXT_H_
#define KORVA_LOOKUP_ANSWER_TEXT_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace korva {

class AnswerText {
 public:
  const char* data() const { return room_.data(); }
  char* data() { return &room_[0]; }
  std::size_t size() const { return used_; }

  AnswerText& operator+=(char c) {
    if (used_ == room_.size()) Grow(1);
    room_[used_++] = c;
    return *this;
  }
  AnswerText& operator+=(std::string_view text) {
    if (text.size() > room_.size() - used_) Grow(text.size());
    if (!text.empty()) std::memcpy(&room_[used_], text.data(), text.size());
    used_ += text.size();
    return *this;
  }
  // Makes the text `text` alone; the title is no longer kept.
  void assign(std::string_view text) {
    used_ = 0;
    title_kept_ = false;
    *this += text;
  }
  // Cuts the text to its first `size` bytes (at most size()).
  void resize(std::size_t size) {
    if (size < used_) used_ = size;
    if (size < title_size_) title_kept_ = false;
  }

  // The text made `title` alone. `title` must be the same bytes at every
  // call until ForgetTitle: they are written only the first time.
  void StartWithTitle(std::string_view title) {
    if (title_kept_ && title_size_ == title.size()) {
      used_ = title.size();
      return;
    }
    assign(title);
    title_kept_ = true;
    title_size_ = title.size();
  }
  // The next StartWithTitle writes its title (the list has reopened).
  void ForgetTitle() { title_kept_ = false; }

 private:
  void Grow(std::size_t more) {
    std::size_t size = room_.size() * 2;
    if (size < used_ + more) size = used_ + more;
    if (size < 256) size = 256;
    room_.resize(size);
  }

  std::string room_;       // its size is the room's capacity
  std::size_t used_ = 0;
  std::size_t title_size_ = 0;
  bool title_kept_ = false;
};

}  // namespace korva

#endif  // KORVA_LOOKUP_ANSWER_TEXT_H_
