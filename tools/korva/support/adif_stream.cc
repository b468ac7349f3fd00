// SPDX-License-Identifier: MIT
#include "tools/korva/support/adif_stream.h"

#include <cstring>
#include <initializer_list>

namespace korva {
namespace tool {
namespace {

char Folded(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes that end a tag's name: ':', '>' and '<'.
struct NameEnds {
  bool at[256] = {};
  NameEnds() { at[':'] = at['>'] = at['<'] = true; }
};
const NameEnds kNameEnds;

// As in the whole-log reader: more digits than this are no length.
const std::size_t kMostLengthDigits = 12;

}  // namespace

AdifStream::AdifStream(PieceSource source, std::size_t piece)
    : source_(std::move(source)), piece_(piece == 0 ? 1 : piece) {}

// Drops what lies before at_ (its lines counted first) and appends the
// next piece. False at the end of the input or on a read error.
bool AdifStream::Fill() {
  if (at_end_ || failed_) return false;
  CountLinesTo(at_);
  const std::size_t drop = counted_;  // a CR not yet counted stays
  buffer_.erase(0, drop);
  at_ -= drop;
  counted_ = 0;
  std::size_t got = 0;
  if (!source_(buffer_, piece_, got, error_)) {
    failed_ = true;
    return false;
  }
  bytes_read_ += static_cast<long long>(got);
  if (got == 0) {
    at_end_ = true;
    return false;
  }
  return true;
}

// LF, CR LF and a lone CR each end a line. A CR is only ever counted with
// the byte after it in the buffer, or at the end of the input: a CR last
// in the buffer waits (and stays in it) for the next piece.
// The line ends are found with memchr, which looks at many bytes a step:
// every LF, then every CR that no LF follows.
void AdifStream::CountLinesTo(std::size_t offset) {
  const std::size_t size = buffer_.size();
  if (offset > size) offset = size;
  if (counted_ >= offset) return;
  const char* const text = buffer_.data();
  std::size_t end = offset;
  if (end == size && !at_end_ && text[end - 1] == '\r') --end;
  const char* const stop = text + end;
  for (const char* p = text + counted_;
       (p = static_cast<const char*>(std::memchr(p, '\n', stop - p))) != nullptr; ++p)
    ++line_;
  for (const char* p = text + counted_;
       (p = static_cast<const char*>(std::memchr(p, '\r', stop - p))) != nullptr; ++p)
    if (p + 1 == text + size || p[1] != '\n') ++line_;
  counted_ = end;
}

// Whether the tag's name, of the length of `upper`, is `upper` in any case.
bool AdifStream::NameMatches(const Tag& tag, const char* upper) const {
  for (std::size_t i = 0; i < tag.name_length; ++i)
    if (Folded(buffer_[tag.name_start + i]) != upper[i]) return false;
  return true;
}

AdifStream::TagRead AdifStream::ReadTagAt(std::size_t at, Tag& tag) const {
  const char* const text = buffer_.data();
  const std::size_t size = buffer_.size();
  const std::size_t bound = at + kMostTagBytes < size ? at + kMostTagBytes : size;
  const TagRead short_read = (bound < size || at_end_) ? TagRead::kNotTag : TagRead::kMore;
  std::size_t p = at + 1;
  while (p < bound && !kNameEnds.at[static_cast<unsigned char>(text[p])]) ++p;
  if (p == bound) return short_read;
  if (text[p] == '<' || p == at + 1) return TagRead::kNotTag;
  tag.start = at;
  tag.name_start = at + 1;
  tag.name_length = p - (at + 1);
  tag.length = 0;
  if (text[p] == '>') {
    tag.has_length = false;
    tag.end = p + 1;
    return TagRead::kTag;
  }
  const std::size_t digits = ++p;
  std::size_t length = 0;
  while (p < bound && IsDigit(text[p])) {
    if (p - digits == kMostLengthDigits) return TagRead::kNotTag;
    length = length * 10 + static_cast<std::size_t>(text[p] - '0');
    ++p;
  }
  if (p == bound) return short_read;
  if (p == digits) return TagRead::kNotTag;
  if (text[p] == ':') {
    ++p;
    while (p < bound && text[p] != '>' && text[p] != '<') ++p;
    if (p == bound) return short_read;
    if (text[p] == '<') return TagRead::kNotTag;
  } else if (text[p] != '>') {
    return TagRead::kNotTag;
  }
  tag.has_length = true;
  tag.length = length;
  tag.end = p + 1;
  return TagRead::kTag;
}

bool AdifStream::NextTag(Tag& tag) {
  for (;;) {
    if (failed_) return false;
    // Most tags follow the data before them at once.
    const char* const text = buffer_.data();
    const void* found = at_ >= buffer_.size() ? nullptr
                        : text[at_] == '<'    ? text + at_
                                              : std::memchr(text + at_, '<', buffer_.size() - at_);
    if (!found) {
      at_ = buffer_.size();
      if (!Fill()) return false;
      continue;
    }
    at_ = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
    const TagRead read = ReadTagAt(at_, tag);
    if (read == TagRead::kMore) {
      Fill();  // at the end the tag is read again, now as free text
      continue;
    }
    if (read == TagRead::kNotTag) {
      ++at_;
      continue;
    }
    if (tag.has_length || NameIs(tag, "EOH") || NameIs(tag, "EOR")) saw_tag_ = true;
    at_ = tag.end;
    return true;
  }
}

bool AdifStream::TakeData(std::size_t length, std::string& data) {
  while (buffer_.size() - at_ < length)
    if (!Fill()) return false;
  data.assign(buffer_, at_, length);
  at_ += length;
  return true;
}

bool AdifStream::SkipData(std::size_t length) {
  while (buffer_.size() - at_ < length) {
    length -= buffer_.size() - at_;
    at_ = buffer_.size();
    if (!Fill()) return false;
  }
  at_ += length;
  return true;
}

// As a new record, but keeping the strings' room: a log has millions.
void AdifStream::Clear(AdifQso& qso) {
  qso.line = 0;
  qso.has_call = qso.has_date = qso.has_via = false;
  for (std::string* field : {&qso.call, &qso.qso_date, &qso.qsl_via, &qso.qsl_rcvd,
                             &qso.qsl_rcvd_via, &qso.qslrdate, &qso.long_field, &qso.problem})
    field->clear();
  qso.terminated = false;
}

bool AdifStream::Next(AdifQso& qso) {
  Clear(qso);
  if (!truncation_.empty()) return false;  // the last record was given
  bool has_fields = false;
  Tag tag;
  while (NextTag(tag)) {
    if (!tag.has_length) {
      if (in_header_ && NameIs(tag, "EOH")) {
        in_header_ = false;
        Clear(qso);
        has_fields = false;
      } else if (NameIs(tag, "EOR")) {
        in_header_ = false;
        if (!has_fields) {
          CountLinesTo(tag.start);
          qso.line = line_;
        }
        qso.terminated = true;
        return true;
      }
      continue;
    }
    if (!has_fields) {
      CountLinesTo(tag.start);
      qso.line = line_;
      has_fields = true;
    }
    std::string* kept = nullptr;
    bool* flag = nullptr;
    if (NameIs(tag, "CALL")) {
      if (!qso.has_call) kept = &qso.call, flag = &qso.has_call;
    } else if (NameIs(tag, "QSO_DATE")) {
      if (!qso.has_date) kept = &qso.qso_date, flag = &qso.has_date;
    } else if (NameIs(tag, "QSL_VIA")) {
      if (!qso.has_via) kept = &qso.qsl_via, flag = &qso.has_via;
    } else if (NameIs(tag, "QSL_RCVD")) {
      kept = qso.qsl_rcvd.empty() ? &qso.qsl_rcvd : nullptr;
    } else if (NameIs(tag, "QSL_RCVD_VIA")) {
      kept = qso.qsl_rcvd_via.empty() ? &qso.qsl_rcvd_via : nullptr;
    } else if (NameIs(tag, "QSLRDATE")) {
      kept = qso.qslrdate.empty() ? &qso.qslrdate : nullptr;
    }
    // The tag as written, for a message: kept only where one may follow.
    std::string written;
    if ((kept && tag.length > kMostKeptField) || buffer_.size() - tag.end < tag.length)
      written.assign(buffer_, tag.start, tag.end - tag.start);
    // The tag's line, for a message, before the data's reading moves the
    // buffer: needed only where the data runs past what is read yet.
    std::size_t tag_line = 0;
    if (buffer_.size() - tag.end < tag.length) {
      CountLinesTo(tag.start);
      tag_line = line_;
    }
    bool read;
    if (kept && tag.length > kMostKeptField) {
      if (qso.long_field.empty()) qso.long_field = written;
      read = SkipData(tag.length);
    } else if (kept) {
      read = TakeData(tag.length, *kept);
      if (read && flag) *flag = true;
    } else {
      read = SkipData(tag.length);
    }
    if (!read) {
      if (failed_) return false;
      truncation_ = "field " + written + " runs past the end of the file";
      truncation_line_ = tag_line;
      qso.terminated = false;
      qso.problem = truncation_;
      qso.line = tag_line;
      return true;
    }
  }
  if (failed_) return false;
  if (!has_fields) return false;
  truncation_ = "the log ends before the record's <EOR>";
  qso.terminated = false;
  qso.problem = truncation_;
  return true;
}

}  // namespace tool
}  // namespace korva
