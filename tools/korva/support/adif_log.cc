// SPDX-License-Identifier: MIT
#include "tools/korva/support/adif_log.h"

#include <algorithm>
#include <cstring>

namespace korva {
namespace tool {
namespace {

char Folded(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Whether bytes[start, start + length) is `upper_name` in any letter case.
bool NameIs(const std::string& bytes, std::size_t start, std::size_t length,
            const char* upper_name) {
  if (length != std::strlen(upper_name)) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (Folded(bytes[start + i]) != upper_name[i]) return false;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Lengths of more digits than this are refused like any other bad number:
// they are far beyond any file, and twelve digits cannot overflow.
const std::size_t kMostLengthDigits = 12;

}  // namespace

// One tag as found at a "<".
struct AdifReader::Tag {
  std::size_t start = 0;
  std::size_t end = 0;  // just past ">"
  std::size_t name_start = 0;
  std::size_t name_length = 0;
  std::size_t type_start = 0;
  std::size_t type_length = 0;
  bool has_length = false;
  std::size_t length = 0;

  bool Is(const std::string& bytes, const char* upper_name) const {
    return NameIs(bytes, name_start, name_length, upper_name);
  }
};

namespace {

// The bytes that end a tag's name (":", ">", "<") and its type indicator
// (">", "<"), looked up in one step each; and NUL, which a std::string
// keeps just past its last byte, so that a scan stops at the end of the
// log without a bound check per byte (a NUL within the log is passed
// over).
struct TagStops {
  bool ends_name[256] = {};
  bool ends_type[256] = {};
  constexpr TagStops() {
    for (unsigned char stop : {':', '>', '<', '\0'}) ends_name[stop] = true;
    for (unsigned char stop : {'>', '<', '\0'}) ends_type[stop] = true;
  }
};
constexpr TagStops kTagStops;

// The first byte at or after `p` that `stops` holds, or `end`; *end is
// the string's NUL.
inline const char* ScanTo(const bool (&stops)[256], const char* p, const char* end) {
  for (;;) {
    while (!stops[static_cast<unsigned char>(*p)]) ++p;
    if (*p != '\0' || p == end) return p;
    ++p;
  }
}

// Reads the tag whose "<" is at `at`, in one look at each of its bytes: a
// name of no ":", "<" or ">"; then ":", one to twelve digits, and perhaps
// ":" and a type indicator of no "<" or ">"; then ">". False when that "<"
// starts no tag (free text may hold a "<" of its own); no byte past the
// first ">" or "<" after `at` is looked at, so a run of "<" costs one look
// each.
template <typename Tag>
bool ReadTag(const std::string& bytes, std::size_t at, Tag& tag) {
  const char* const text = bytes.data();
  const char* const end = text + bytes.size();
  const char* const name = text + at + 1;
  const char* p = ScanTo(kTagStops.ends_name, name, end);
  if (p == end || *p == '<' || p == name) return false;
  tag.start = at;
  tag.name_start = at + 1;
  tag.name_length = static_cast<std::size_t>(p - name);
  tag.type_start = 0;
  tag.type_length = 0;
  tag.length = 0;
  if (*p == '>') {
    tag.has_length = false;
    tag.end = static_cast<std::size_t>(p - text) + 1;
    return true;
  }
  const char* const digits = ++p;
  std::size_t length = 0;
  while (IsDigit(*p)) {  // the NUL at `end` is no digit
    if (static_cast<std::size_t>(p - digits) == kMostLengthDigits) return false;
    length = length * 10 + static_cast<std::size_t>(*p - '0');
    ++p;
  }
  if (p == end || p == digits) return false;
  if (*p == ':') {
    const char* const type = ++p;
    p = ScanTo(kTagStops.ends_type, p, end);
    if (p == end || *p == '<') return false;
    tag.type_start = static_cast<std::size_t>(type - text);
    tag.type_length = static_cast<std::size_t>(p - type);
  } else if (*p != '>') {
    return false;
  }
  tag.has_length = true;
  tag.length = length;
  tag.end = static_cast<std::size_t>(p - text) + 1;
  return true;
}

// The first "<" at or after `from`, or the size of `bytes`. The next tag
// is mostly a byte or two away, past a blank or a line end: those are
// looked at one by one before a search of the rest.
std::size_t NextOpening(const std::string& bytes, std::size_t from) {
  const std::size_t size = bytes.size();
  const char* const text = bytes.data();
  const std::size_t near_end = from + 16 < size ? from + 16 : size;
  for (; from < near_end; ++from)
    if (text[from] == '<') return from;
  if (from >= size) return size;
  const void* found = std::memchr(text + from, '<', size - from);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : size;
}

}  // namespace

AdifReader::AdifReader(const std::string& bytes) : bytes_(bytes) { FindHeaderEnd(); }

// A header is what comes before an <EOH> met before any <EOR>, whether or
// not the log starts with free text. A field running past the end found
// here is reported by the record walk, which meets it again.
void AdifReader::FindHeaderEnd() {
  Tag tag;
  while (NextTag(tag)) {
    if (tag.has_length) continue;
    if (tag.Is(bytes_, "EOH")) {
      header_end_ = tag.end;
      break;
    }
    if (tag.Is(bytes_, "EOR")) break;
  }
  at_ = header_end_;
  failed_ = false;
  error_.clear();
}

// The next tag from at_, skipping a field's data; false at the end or
// when a field's data runs past it.
bool AdifReader::NextTag(Tag& tag) {
  if (failed_) return false;
  const std::size_t size = bytes_.size();
  while ((at_ = NextOpening(bytes_, at_)) < size) {
    if (!ReadTag(bytes_, at_, tag)) {
      ++at_;
      continue;
    }
    if (tag.has_length && tag.length > size - tag.end) {
      failed_ = true;
      error_ = "line " + std::to_string(LineOf(tag.start)) + ": field <" +
               bytes_.substr(tag.start + 1, tag.end - tag.start - 2) +
               "> runs past the end of the file";
      return false;
    }
    at_ = tag.end + tag.length;
    return true;
  }
  at_ = size;
  return false;
}

std::size_t AdifReader::LineOf(std::size_t offset) {
  if (offset < counted_to_) {
    counted_to_ = 0;
    line_ = 1;
  }
  const std::size_t size = bytes_.size();
  if (offset > size) offset = size;
  const char* const text = bytes_.data();
  for (; counted_to_ < offset; ++counted_to_) {
    const char c = text[counted_to_];
    if (c == '\n' || (c == '\r' && (counted_to_ + 1 >= size || text[counted_to_ + 1] != '\n')))
      ++line_;
  }
  return line_;
}

bool AdifReader::Next(AdifRecord& record) {
  record.has_call = false;
  record.has_qso_date = false;
  record.qsl_via.clear();
  record.sent_via.clear();
  record.qslmsg.clear();
  record.terminated = false;
  record.end_tag_start = 0;
  bool has_fields = false;
  Tag tag;
  while (NextTag(tag)) {
    if (tag.has_length) {
      if (!has_fields) record.start = tag.start;
      has_fields = true;
      const bool is_call = !record.has_call && tag.Is(bytes_, "CALL");
      const bool is_date = !record.has_qso_date && tag.Is(bytes_, "QSO_DATE");
      std::vector<AdifField>* kept = nullptr;
      if (tag.Is(bytes_, "QSL_VIA")) kept = &record.qsl_via;
      else if (tag.Is(bytes_, "QSL_SENT_VIA")) kept = &record.sent_via;
      else if (tag.Is(bytes_, "QSLMSG")) kept = &record.qslmsg;
      if (!is_call && !is_date && kept == nullptr) continue;
      AdifField field;
      field.tag_start = tag.start;
      field.name_start = tag.name_start;
      field.name_length = tag.name_length;
      field.type_start = tag.type_start;
      field.type_length = tag.type_length;
      field.data_start = tag.end;
      field.data_length = tag.length;
      if (is_call) {
        record.call = field;
        record.has_call = true;
      } else if (is_date) {
        record.qso_date = field;
        record.has_qso_date = true;
      } else {
        kept->push_back(field);
      }
    } else if (tag.Is(bytes_, "EOR")) {
      if (!has_fields) record.start = tag.start;
      record.end_tag_start = tag.start;
      record.terminated = true;
      return true;
    }
  }
  return !failed_ && has_fields;
}

bool IndexAdif(const std::string& bytes, AdifIndex& index,
               std::vector<std::size_t>& unterminated_lines, std::string& error) {
  index = AdifIndex();
  unterminated_lines.clear();
  // Room for a record in every 64 bytes, about the least a logged QSO
  // takes: reserved, not touched, so a log of fewer records costs only the
  // pages it fills, and one of more grows as usual.
  index.records.reserve(bytes.size() / 64);
  AdifReader reader(bytes);
  index.header_end = reader.header_end();
  AdifRecord record;
  while (reader.Next(record)) {
    IndexedRecord indexed;
    indexed.line = reader.LineOf(record.start);
    if (!record.terminated) unterminated_lines.push_back(indexed.line);
    indexed.has_call = record.has_call;
    if (record.has_call) {
      indexed.call_start = record.call.data_start;
      indexed.call_length = record.call.data_length;
      indexed.lower_case_call =
          bytes.compare(record.call.name_start, record.call.name_length, "call") == 0;
    }
    indexed.end_tag_start = record.end_tag_start;
    indexed.terminated = record.terminated;
    if (record.has_qso_date) {
      indexed.qso_date_start = record.qso_date.data_start;
      indexed.qso_date_length = record.qso_date.data_length;
    }
    indexed.first_qsl_via = index.qsl_via.size();
    index.qsl_via.insert(index.qsl_via.end(), record.qsl_via.begin(), record.qsl_via.end());
    indexed.first_sent_via = index.sent_via.size();
    index.sent_via.insert(index.sent_via.end(), record.sent_via.begin(), record.sent_via.end());
    indexed.first_qslmsg = index.qslmsg.size();
    index.qslmsg.insert(index.qslmsg.end(), record.qslmsg.begin(), record.qslmsg.end());
    index.records.push_back(indexed);
  }
  error = reader.error();
  if (!error.empty()) index = AdifIndex();
  return error.empty();
}

std::string CallOf(const std::string& bytes, const IndexedRecord& record) {
  return bytes.substr(record.call_start, record.call_length);
}

std::string FieldData(const std::string& bytes, const AdifField& field) {
  return bytes.substr(field.data_start, field.data_length);
}

std::string FieldName(const std::string& bytes, const AdifField& field) {
  return bytes.substr(field.name_start, field.name_length);
}

namespace {

// Collects small pieces and hands them to the sink in large ones.
class BufferedSink {
 public:
  explicit BufferedSink(const ByteSink& sink) : sink_(sink) { buffer_.reserve(kSize); }
  bool Append(const char* data, std::size_t size) {
    if (buffer_.size() + size > kSize && !Flush()) return false;
    if (size >= kSize) return sink_(data, size);
    buffer_.append(data, size);
    return true;
  }
  bool Append(const std::string& text) { return Append(text.data(), text.size()); }
  bool Flush() {
    if (buffer_.empty()) return true;
    const bool ok = sink_(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
  }

 private:
  static const std::size_t kSize = 1 << 16;
  const ByteSink& sink_;
  std::string buffer_;
};

// The new tag of an existing QSL_VIA field, its name and type as written.
std::string ReplacedTag(const std::string& bytes, const AdifField& field,
                        const std::string& via) {
  std::string tag = "<" + FieldName(bytes, field) + ":" + std::to_string(via.size());
  if (field.type_length > 0) tag += ":" + bytes.substr(field.type_start, field.type_length);
  return tag + ">";
}

}  // namespace

namespace {

const char* const kSetFieldNames[kSetFieldCount][2] = {
    {"<QSL_VIA:", "<qsl_via:"}, {"<QSL_SENT_VIA:", "<qsl_sent_via:"}, {"<QSLMSG:", "<qslmsg:"}};

const std::vector<AdifField>& FieldList(const AdifIndex& index, SetField which) {
  return which == SetField::kQslVia ? index.qsl_via
                                    : which == SetField::kQslSentVia ? index.sent_via : index.qslmsg;
}

std::size_t FirstOf(const IndexedRecord& record, SetField which) {
  return which == SetField::kQslVia ? record.first_qsl_via
                                    : which == SetField::kQslSentVia ? record.first_sent_via
                                                                     : record.first_qslmsg;
}

// One field to be given new data, found by its place in the log.
struct FieldToSet {
  const AdifField* field;
  const std::string* text;
};

}  // namespace

FieldRun FieldsOf(const AdifIndex& index, std::size_t number, SetField which) {
  const std::vector<AdifField>& fields = FieldList(index, which);
  const std::size_t first = FirstOf(index.records[number], which);
  const std::size_t last =
      number + 1 < index.records.size() ? FirstOf(index.records[number + 1], which) : fields.size();
  FieldRun run;
  run.first = fields.data() + first;
  run.last = fields.data() + last;
  return run;
}

std::string EnteredValue(const std::string& bytes, FieldRun fields) {
  for (const AdifField* field = fields.first; field != fields.last; ++field) {
    const std::size_t end = field->data_start + field->data_length;
    std::size_t from = field->data_start, to = end;
    while (from < to && (bytes[from] == ' ' || bytes[from] == '\t')) ++from;
    while (to > from && (bytes[to - 1] == ' ' || bytes[to - 1] == '\t' || bytes[to - 1] == '\r' ||
                         bytes[to - 1] == '\n'))
      --to;
    if (to > from) return bytes.substr(from, to - from);
  }
  return std::string();
}

bool WriteWithChanges(const std::string& bytes, const AdifIndex& index,
                      const std::vector<std::string>& texts,
                      const std::vector<RecordChange>& changes, const ByteSink& sink) {
  BufferedSink out(sink);
  std::size_t copied = 0;
  bool ok = true;
  std::vector<FieldToSet> to_set;
  for (std::size_t number = 0; ok && number < index.records.size(); ++number) {
    const IndexedRecord& record = index.records[number];
    if (number >= changes.size()) break;
    if (!record.terminated) continue;
    to_set.clear();
    std::string added;
    for (int which = 0; which < kSetFieldCount; ++which) {
      const std::string& text = texts[changes[number].text[which]];
      if (text.empty()) continue;
      const FieldRun run = FieldsOf(index, number, static_cast<SetField>(which));
      for (const AdifField* field = run.first; field != run.last; ++field)
        to_set.push_back(FieldToSet{field, &text});
      if (run.empty())
        added += std::string(kSetFieldNames[which][record.lower_case_call ? 1 : 0]) +
                 std::to_string(text.size()) + ">" + text + " ";
    }
    std::sort(to_set.begin(), to_set.end(), [](const FieldToSet& a, const FieldToSet& b) {
      return a.field->tag_start < b.field->tag_start;
    });
    for (const FieldToSet& set : to_set) {
      if (!ok) break;
      ok = out.Append(bytes.data() + copied, set.field->tag_start - copied) &&
           out.Append(ReplacedTag(bytes, *set.field, *set.text)) && out.Append(*set.text);
      copied = set.field->data_start + set.field->data_length;
    }
    if (ok && !added.empty()) {
      ok = out.Append(bytes.data() + copied, record.end_tag_start - copied) && out.Append(added);
      copied = record.end_tag_start;
    }
  }
  return ok && out.Append(bytes.data() + copied, bytes.size() - copied) && out.Flush();
}

bool WriteWithQslVia(const std::string& bytes, const AdifIndex& index,
                     const std::vector<std::string>& texts,
                     const std::vector<std::uint32_t>& text_of_record, const ByteSink& sink) {
  BufferedSink out(sink);
  std::size_t copied = 0;
  bool ok = true;
  for (std::size_t number = 0; ok && number < index.records.size(); ++number) {
    const IndexedRecord& record = index.records[number];
    if (number >= text_of_record.size()) break;
    const std::string& via = texts[text_of_record[number]];
    if (via.empty() || !record.terminated) continue;
    const std::size_t qsl_via_end = number + 1 < index.records.size()
                                        ? index.records[number + 1].first_qsl_via
                                        : index.qsl_via.size();
    if (record.first_qsl_via < qsl_via_end) {
      for (std::size_t k = record.first_qsl_via; ok && k < qsl_via_end; ++k) {
        const AdifField& field = index.qsl_via[k];
        ok = out.Append(bytes.data() + copied, field.tag_start - copied) &&
             out.Append(ReplacedTag(bytes, field, via)) && out.Append(via);
        copied = field.data_start + field.data_length;
      }
    } else {
      ok = out.Append(bytes.data() + copied, record.end_tag_start - copied) &&
           out.Append(std::string(record.lower_case_call ? "<qsl_via:" : "<QSL_VIA:") +
                      std::to_string(via.size()) + ">" + via + " ");
      copied = record.end_tag_start;
    }
  }
  return ok && out.Append(bytes.data() + copied, bytes.size() - copied) && out.Flush();
}

}  // namespace tool
}  // namespace korva
