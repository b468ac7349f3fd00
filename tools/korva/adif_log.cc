/*
 * Parses ADIF text into records of byte offsets and writes QSL_VIA values back into that text
 * without disturbing the rest. ParseAdif walks the tags twice, first to find where the header
 * ends, then to collect fields into records. Since the records hold positions and not data,
 * FieldData and SetQslVia must be given the same bytes that were parsed.
 */
#include "tools/korva/adif_log.h"

#include <algorithm>
#include <cctype>

namespace korva {
namespace tool {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Empty text fails too, so "<CALL:>" is no tag; signs and spaces, which stoull would accept, are
// also refused.
bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// One tag as found at a "<".
struct Tag {
  std::size_t start = 0;
  std::size_t end = 0;  // just past ">"
  std::string name;
  bool has_length = false;
  std::size_t length = 0;
  std::string type;
};

// Reads the tag at `at` (which holds "<"). False when the "<" starts no
// tag: free text may hold a "<" of its own.
bool ReadTag(const std::string& bytes, std::size_t at, Tag& tag) {
  std::size_t close = bytes.find('>', at + 1);
  if (close == std::string::npos) return false;
  std::size_t inner_open = bytes.find('<', at + 1);
  // With no further "<", inner_open is npos, the largest value, and the test passes. In "a < b
  // <CALL:5>" the first "<" is refused and the walk finds the second.
  if (inner_open < close) return false;
  std::string content = bytes.substr(at + 1, close - at - 1);
  tag = Tag();
  tag.start = at;
  tag.end = close + 1;
  std::size_t colon = content.find(':');
  tag.name = content.substr(0, colon);
  if (tag.name.empty()) return false;
  if (colon == std::string::npos) return true;
  std::string rest = content.substr(colon + 1);
  std::size_t second = rest.find(':');
  std::string length = rest.substr(0, second);
  if (second != std::string::npos) tag.type = rest.substr(second + 1);
  // Lengths far beyond any file are refused like any other bad number.
  if (!AllDigits(length) || length.size() > 12) return false;
  tag.has_length = true;
  // At most 12 digits get here, so stoull cannot throw.
  tag.length = static_cast<std::size_t>(std::stoull(length));
  return true;
}

// Lines count from 1; each call scans from the start of the text.
std::size_t LineAt(const std::string& bytes, std::size_t offset) {
  return 1 + static_cast<std::size_t>(
                 std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

// Walks the tags from `from`, calling visit(tag) for each; skips field data.
// Returns false with `error` set when a field's data runs past the end.
template <typename Visit>
bool WalkTags(const std::string& bytes, std::size_t from, std::string& error,
              Visit visit) {
  std::size_t at = from;
  while ((at = bytes.find('<', at)) != std::string::npos) {
    Tag tag;
    if (!ReadTag(bytes, at, tag)) {
      ++at;
      continue;
    }
    // Subtracting keeps the test from overflowing: tag.end is never past the end of the bytes.
    if (tag.has_length && tag.length > bytes.size() - tag.end) {
      error = "line " + std::to_string(LineAt(bytes, tag.start)) + ": field <" +
              bytes.substr(tag.start + 1, tag.end - tag.start - 2) +
              "> runs past the end of the file";
      return false;
    }
    // A visitor that returns false ends the walk early, which still counts as success.
    if (!visit(tag)) return true;
    // Jumping over the data keeps a "<" inside it from being read as a tag: in "<COMMENT:5><EOR>"
    // the "<EOR>" is five characters of data.
    at = tag.has_length ? tag.end + tag.length : tag.end;
  }
  return true;
}

}  // namespace

bool ParseAdif(const std::string& bytes, AdifLog& log, std::string& error) {
  log = AdifLog();
  // A header is what comes before an <EOH> met before any <EOR>.
  bool ok = WalkTags(bytes, 0, error, [&](const Tag& tag) {
    std::string name = Upper(tag.name);
    if (tag.has_length) return true;
    if (name == "EOH") log.header_end = tag.end;
    return name != "EOH" && name != "EOR";
  });
  if (!ok) return false;

  AdifRecord record;
  ok = WalkTags(bytes, log.header_end, error, [&](const Tag& tag) {
    if (tag.has_length) {
      if (record.fields.empty()) record.line = LineAt(bytes, tag.start);
      record.fields.push_back(
          AdifField{tag.name, tag.type, tag.start, tag.end, tag.length});
    } else if (Upper(tag.name) == "EOR") {
      if (record.fields.empty()) record.line = LineAt(bytes, tag.start);
      record.end_tag_start = tag.start;
      record.terminated = true;
      log.records.push_back(record);
      record = AdifRecord();
    }
    return true;
  });
  if (!ok) return false;
  // Fields after the last <EOR> are kept as a record with terminated unset, which SetQslVia leaves
  // alone.
  if (!record.fields.empty()) log.records.push_back(record);
  return true;
}

// Names match in any letter case, and the first of duplicate fields wins. The pointer is into
// `record` and lives no longer than its fields.
const AdifField* FindField(const AdifRecord& record, const std::string& name) {
  std::string wanted = Upper(name);
  for (const AdifField& field : record.fields)
    if (Upper(field.name) == wanted) return &field;
  return nullptr;
}

std::string FieldData(const std::string& bytes, const AdifField& field) {
  return bytes.substr(field.data_start, field.data_length);
}

// Pairs via[i] with record i; an empty or absent entry leaves its record unchanged.
std::string SetQslVia(const std::string& bytes, const AdifLog& log,
                      const std::vector<std::string>& via) {
  std::string out;
  out.reserve(bytes.size() + 64 * log.records.size());
  // Everything in `bytes` before this offset is already dealt with. Records are in file order, so
  // it only moves forward.
  std::size_t copied = 0;
  for (std::size_t i = 0; i < log.records.size() && i < via.size(); ++i) {
    const AdifRecord& record = log.records[i];
    if (via[i].empty() || !record.terminated) continue;
    std::string length = std::to_string(via[i].size());
    // Tag and data are replaced together, keeping the name's spelling and the type: with "W3XYZ",
    // "<qsl_via:4>K1AB" becomes "<qsl_via:5>W3XYZ".
    if (const AdifField* field = FindField(record, "QSL_VIA")) {
      out.append(bytes, copied, field->tag_start - copied);
      out += "<" + field->name + ":" + length;
      if (!field->type.empty()) out += ":" + field->type;
      out += ">" + via[i];
      copied = field->data_start + field->data_length;
    } else {
      // A new field goes just before the <EOR> tag, in lower case only if the record spells its
      // call field "call".
      const AdifField* call = FindField(record, "CALL");
      bool lower = call && call->name == "call";
      out.append(bytes, copied, record.end_tag_start - copied);
      out += std::string(lower ? "<qsl_via:" : "<QSL_VIA:") + length + ">" +
             via[i] + " ";
      copied = record.end_tag_start;
    }
  }
  out.append(bytes, copied, std::string::npos);
  return out;
}

}  // namespace tool
}  // namespace korva
