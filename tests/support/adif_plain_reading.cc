// SPDX-License-Identifier: MIT
#include "tests/support/adif_plain_reading.h"

#include <string>
#include <vector>

#include "tools/korva/support/adif_log.h"

namespace korva {
namespace tool {
namespace {

// A "<" starts a tag when a ">" comes before the next "<" and what lies
// between is NAME, NAME:LENGTH or NAME:LENGTH:TYPE, NAME not empty, LENGTH
// 1 to 12 digits.
struct PlainTag {
  // Offsets into the text: start is the "<" and end lies one past the ">", so a field's data
  // begins at end. "<CALL:5>K1ABC" at offset 0 gives start 0, end 8 and length 5.
  std::size_t start = 0, end = 0;
  std::string name, type;
  bool has_length = false;
  std::size_t length = 0;
};

bool PlainTagAt(const std::string& text, std::size_t at, PlainTag& tag) {
  const std::size_t close = text.find_first_of("<>", at + 1);
  if (close == std::string::npos || text[close] == '<') return false;
  const std::string inner = text.substr(at + 1, close - at - 1);
  const std::size_t colon = inner.find(':');
  // Cleared here and filled step by step, so tag is usable only when the function returns true; a
  // bad length leaves the name already set.
  tag = PlainTag();
  tag.start = at;
  tag.end = close + 1;
  tag.name = inner.substr(0, colon);
  if (tag.name.empty()) return false;
  if (colon == std::string::npos) return true;
  const std::size_t second = inner.find(':', colon + 1);
  const std::string digits = inner.substr(colon + 1, second == std::string::npos
                                                         ? std::string::npos
                                                         : second - colon - 1);
  if (second != std::string::npos) tag.type = inner.substr(second + 1);
  // Twelve digits always fit stoull, which throws on an empty or too large number. "<CALL:>" is
  // refused here, while "<CALL:5:>" passes with an empty type.
  if (digits.empty() || digits.size() > 12 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  tag.has_length = true;
  tag.length = std::stoull(digits);
  return true;
}

std::string Upper(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return name;
}

}  // namespace

std::size_t PlainLineOf(const std::string& text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      ++line;
  return line;
}

namespace {

// The line of every offset of `text`, and of its end.
std::vector<std::size_t> LinesOfOffsets(const std::string& text) {
  // One entry more than there are characters, so the offset just past the text has a line too.
  std::vector<std::size_t> lines(text.size() + 1, 1);
  for (std::size_t i = 0; i < text.size(); ++i)
    lines[i + 1] = lines[i] + (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() ||
                                                                         text[i + 1] != '\n')));
  return lines;
}

}  // namespace

// Works in three passes: collect the tags, find where the header ends, then write out the records
// from the tags.
std::string PlainWalk(const std::string& text) {
  const std::vector<std::size_t> line_of = LinesOfOffsets(text);
  std::vector<PlainTag> tags;
  std::string error;
  for (std::size_t at = 0; (at = text.find('<', at)) != std::string::npos;) {
    PlainTag tag;
    if (!PlainTagAt(text, at, tag)) {
      // Only one character is skipped, so in "<<CALL:5>" the second "<" still gets its try.
      ++at;
      continue;
    }
    // tag.end is at most text.size(), so the subtraction cannot wrap. With two characters left
    // after "<CALL:5>", 5 > 2 ends the walk, but the tags collected so far are still used below.
    if (tag.has_length && tag.length > text.size() - tag.end) {
      error = "line " + std::to_string(line_of[tag.start]) + ": field <" +
              text.substr(tag.start + 1, tag.end - tag.start - 2) +
              "> runs past the end of the file";
      break;
    }
    tags.push_back(tag);
    // Jumps over the data, so a "<" inside a field's value is not taken for a tag.
    at = tag.end + tag.length;
  }
  std::size_t header_end = 0;
  // The first bare EOH or EOR decides: when EOR comes first there is no header and header_end
  // stays 0.
  for (const PlainTag& tag : tags) {
    if (tag.has_length) continue;
    if (Upper(tag.name) == "EOH") header_end = tag.end;
    if (Upper(tag.name) == "EOH" || Upper(tag.name) == "EOR") break;
  }
  std::string out = "header " + std::to_string(header_end) + "\n";
  std::string record, call, qsl_via;
  bool open = false, has_call = false;
  auto field = [](const char* what, const PlainTag& tag) {
    return std::string(what) + " " + std::to_string(tag.start) + " " +
           std::to_string(tag.end) + "+" + std::to_string(tag.length) + " " + tag.type + "\n";
  };
  for (const PlainTag& tag : tags) {
    if (tag.start < header_end) continue;
    const std::string name = Upper(tag.name);
    if (!tag.has_length && name != "EOR") continue;
    // An EOR with no record open opens one and closes it at once, so "<EOR><EOR>" gives two
    // records without fields.
    if (!open) {
      record = "record line " + std::to_string(line_of[tag.start]) + "\n";
      call = qsl_via = "";
    }
    open = true;
    if (!tag.has_length) {
      out += record + call + qsl_via + "eor " + std::to_string(tag.start) + "\n";
      open = has_call = false;
    } else if (name == "CALL" && !has_call) {
      // The first CALL of a record wins, while each QSL_VIA is kept. They are gathered apart so
      // that CALL is written first wherever it stood.
      call = field("call", tag);
      has_call = true;
    } else if (name == "QSL_VIA") {
      qsl_via += field("qsl_via", tag);
    }
  }
  // After an error the unfinished record is left out, and the error line stands in its place.
  if (open && error.empty()) out += record + call + qsl_via + "unterminated\n";
  return out + "error " + error + "\n";
}

// Must keep to PlainWalk's format to the last blank, since the two results are meant to be
// compared.
std::string ReaderWalk(const std::string& text) {
  AdifReader reader(text);
  std::string out = "header " + std::to_string(reader.header_end()) + "\n";
  auto field = [&text](const char* what, const AdifField& f) {
    return std::string(what) + " " + std::to_string(f.tag_start) + " " +
           std::to_string(f.data_start) + "+" + std::to_string(f.data_length) + " " +
           text.substr(f.type_start, f.type_length) + "\n";
  };
  AdifRecord record;
  while (reader.Next(record)) {
    out += "record line " + std::to_string(reader.LineOf(record.start)) + "\n";
    if (record.has_call) out += field("call", record.call);
    for (const AdifField& f : record.qsl_via) out += field("qsl_via", f);
    out += record.terminated ? "eor " + std::to_string(record.end_tag_start) + "\n"
                             : std::string("unterminated\n");
  }
  return out + "error " + reader.error() + "\n";
}


}  // namespace tool
}  // namespace korva
