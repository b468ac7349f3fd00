// SPDX-License-Identifier: MIT
// ADIF logs read front to back in pieces, for the few fields korva harvest
// takes from each QSO: the memory taken is a piece and a record's kept
// fields, whatever the size of the log.
//
// The tag rules are those of the whole-log reader (adif_log.h): a header
// is what comes before an <EOH> met before any <EOR>; a field is
// <NAME:LENGTH> or <NAME:LENGTH:TYPE> and exactly LENGTH bytes of data;
// names in any letter case; a "<" that starts no tag is free text, and so
// is one whose tag runs on for more than kMostTagBytes without a ">".
#ifndef KORVA_TOOLS_KORVA_SUPPORT_ADIF_STREAM_H_
#define KORVA_TOOLS_KORVA_SUPPORT_ADIF_STREAM_H_

#include <cstddef>
#include <string>

#include "tools/korva/support/input_pieces.h"

namespace korva {
namespace tool {

// The fields of one QSO that the harvest reads (the first of each name);
// data of more than kMostKeptField bytes is not kept (`long_field` names it).
struct AdifQso {
  std::size_t line = 0;  // the line of the record's first tag
  bool has_call = false, has_date = false, has_via = false;
  std::string call, qso_date, qsl_via, qsl_rcvd, qsl_rcvd_via, qslrdate;
  std::string long_field;  // "" or the name of a field too long to keep
  bool terminated = false;  // false: the log ended before its <EOR>
  std::string problem;      // why an unterminated record ended
};

class AdifStream {
 public:
  static const std::size_t kMostKeptField = 1024;
  static const std::size_t kMostTagBytes = 4096;

  explicit AdifStream(PieceSource source, std::size_t piece = 1 << 20);

  // The next record. False at the end of the log, or on a read error
  // (error() then says which). An unterminated last record is given once,
  // with terminated false and `problem` set.
  bool Next(AdifQso& qso);
  const std::string& error() const { return error_; }
  // Whether a field, <EOH> or <EOR> was met: a file without any is no ADIF
  // log (a "<18>" in a cluster feed is no such tag).
  bool saw_tag() const { return saw_tag_; }
  // Bytes read so far.
  long long bytes_read() const { return bytes_read_; }

 private:
  struct Tag {
    std::size_t start = 0, end = 0, name_start = 0, name_length = 0;
    bool has_length = false;
    std::size_t length = 0;
  };
  enum class TagRead { kTag, kNotTag, kMore };
  bool Fill();
  TagRead ReadTagAt(std::size_t at, Tag& tag) const;
  bool NextTag(Tag& tag);
  template <std::size_t N>
  bool NameIs(const Tag& tag, const char (&upper)[N]) const {
    // The first letter in either case first: most tags differ there.
    return tag.name_length == N - 1 && (buffer_[tag.name_start] & ~0x20) == upper[0] &&
           NameMatches(tag, upper);
  }
  bool NameMatches(const Tag& tag, const char* upper) const;
  static void Clear(AdifQso& qso);
  void CountLinesTo(std::size_t offset);
  bool SkipData(std::size_t length);
  bool TakeData(std::size_t length, std::string& data);

  PieceSource source_;
  std::size_t piece_;
  std::string buffer_;
  std::size_t at_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  bool in_header_ = true;
  bool saw_tag_ = false;
  std::string error_;
  std::size_t line_ = 1;
  std::size_t counted_ = 0;
  long long bytes_read_ = 0;
  std::string truncation_;  // set when a field ran past the end
  std::size_t truncation_line_ = 0;
};

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_ADIF_STREAM_H_
