// SPDX-License-Identifier: MIT
#include "tools/korva/support/library_answer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "api/korva.h"
#include "api/korva_list.h"
#include "format/header_fields.h"
#include "format/index_entry.h"
#include "format/overlay_layout.h"
#include "location/path_setting.h"
#include "platform/platform.h"
#include "examine/answer_bound.h"
#include "examine/answer_title.h"
#include "examine/bounded_catalogue.h"
#include "examine/overlay_access.h"
#include "platform/console.h"

namespace korva {
namespace tool {
namespace {

// Room for the title line's fixed words and issue, the messages' fixed
// words and a directory of any length the system allows.
const std::uint64_t kFixedRoom = 64 * 1024;
// Longest line one entry can give: " " + a 16-character key + " is NOT
// via " + a 63-character text-block route rewritten with the key in front
// + "." + CR LF is well under this.
const std::uint64_t kLineRoom = 192;
// An Answer buffer with a line for every index entry is taken as it is
// while it stays below this: it costs address space only, its pages are
// touched only as the library writes them. Above it the index is read once
// for the longest answer it can really give. A 32-bit process has 2 GiB of
// address space in all.
const std::uint64_t kUnscannedBytes =
    sizeof(void*) >= 8 ? (std::uint64_t{4} << 30) : (std::uint64_t{64} << 20);
// The most the tool gives one answer.
const std::uint64_t kMostAnswerBytes =
    sizeof(void*) >= 8 ? (std::uint64_t{16} << 30) : (std::uint64_t{512} << 20);

// The Answer buffer, made once and reused by every lookup of the run. The
// bound can be hundreds of megabytes for a big list, but it is left
// uninitialised: pages the library never writes are never touched, so the
// bound costs address space, not memory or time.
char* AnswerBuffer(std::size_t capacity) {
  static std::unique_ptr<char[]> buffer;
  static std::size_t size = 0;
  if (size < capacity) {
    buffer.reset();
    buffer.reset(new char[capacity]);
    size = capacity;
  }
  return buffer.get();
}

std::string WithSeparator(const std::string& directory) {
  std::string dir = directory;
  while (!dir.empty() && dir.back() == ' ') dir.pop_back();
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

// What the exports answer for a directory whose list does not open: no
// usable catalogue gives 301 with its name, an overlay that is missing or
// of another issue 302 with the overlay's name. The exports would also
// create a missing overlay empty; the list leaves the directory as it is.
Answer RefusedAnswer(const std::string& directory, int status) {
  const std::string dir = DatabaseDirOf(directory);
  Answer answer;
  if (status == KORVA_NOOVERLAY || status == KORVA_BADOVERLAY) {
    inspect::CatalogueFile catalogue;
    inspect::ReadCatalogueBounded(dir + kCatalogueName, catalogue);
    answer.result = KvErrBadOverlay;
    answer.text = dir + OverlayFileName(catalogue.values.IssueNumber) +
                  " missing or corrupt.\r\n";
  } else {
    answer.result = KvErrNoDatabase;
    answer.text = "KORVA DATABASE NOT FOUND: " + dir + kCatalogueName;
  }
  return answer;
}

// Brief or full through the list, into a buffer grown as the list says.
void LookUpInList(korva_list* list, const std::string& callsign, bool full, Answer& answer) {
  static std::string buffer(4096, '\0');
  std::size_t length = 0;
  const int mode = full ? KORVA_FULL : KORVA_BRIEF;
  int status = korva_lookup(list, callsign.c_str(), mode, &buffer[0], buffer.size(),
                            &length, &answer.result);
  if (status == KORVA_TOOSMALL) {
    buffer.assign(length + 1, '\0');
    status = korva_lookup(list, callsign.c_str(), mode, &buffer[0], buffer.size(), &length,
                          &answer.result);
  }
  if (status != KORVA_OK) throw std::bad_alloc();
  answer.text.assign(buffer.data(), length);
}

// A lookup through the exports whose answer comes from one pair: the pair
// stamped after it is the one stamped before it. A pair replaced during
// the lookup may have given either pair's answer (or a message of neither,
// an overlay removed between the two reads): the callsign is looked up
// again in the new pair. A publisher that replaced the pair during every
// one of several lookups in a row leaves the last answer as it came.
void LookUpThroughExports(AnswerSource& source, const std::string& callsign, bool full,
                          Answer& answer) {
  const int kMostTries = 8;
  for (int tries = 1;; ++tries) {
    LookUp(*source.exports, callsign, full, source.capacity, answer);
    const inspect::PairStamp now = inspect::StampOfPair(source.directory, source.stamp);
    if (now == source.stamp) return;
    source.stamp = now;
    ++source.replacements;
    if (tries == kMostTries) return;
  }
}

}  // namespace

bool OpenAnswerSource(const std::string& directory, bool named, bool through_exports,
                      AnswerSource& source, std::string& error) {
  source = AnswerSource();
  // The list sizes its answers itself; the bound is worked out for both
  // paths all the same, so that a directory whose answers korva cannot
  // hold is refused with the same message either way.
  if (!AnswerCapacity(directory, through_exports, source.capacity, error)) return false;
  if (through_exports) {
    source.exports = BindLibrary(error);
    if (!source.exports) return false;
    if (named) source.exports->KvSetPath(directory.c_str());
    source.directory = directory;
    source.stamp = inspect::StampOfPair(directory, inspect::PairStamp());
    return true;
  }
  const int status = korva_open(named ? directory.c_str() : nullptr, &source.list);
  if (status == KORVA_NOMEM || status == KORVA_MISUSE || status == KORVA_NOFILES) {
    error = std::string("the data directory cannot be opened: ") + korva_errstr(status);
    return false;
  }
  if (status != KORVA_OK) source.refused = RefusedAnswer(directory, status);
  return true;
}

void LookUp(AnswerSource& source, const std::string& callsign, bool full, Answer& answer) {
  if (source.exports) {
    LookUpThroughExports(source, callsign, full, answer);
  } else if (source.list) {
    LookUpInList(source.list, callsign, full, answer);
  } else {
    answer.result = source.refused.result;
    answer.text.assign(source.refused.text);
  }
}

void NotePublish(AnswerSource& source) {
  if (!source.exports) return;
  const inspect::PairStamp now = inspect::StampOfPair(source.directory, source.stamp);
  if (now == source.stamp) return;
  source.stamp = now;
  ++source.replacements;
}

void CloseAnswerSource(AnswerSource& source) {
  korva_close(source.list);
  source.list = nullptr;
}

Outcome OutcomeOf(const Answer& answer) {
  const bool titled = inspect::StartsWithAnswerTitle(answer.text);
  switch (answer.result) {
    case 0:
      return Outcome::kNotFound;
    case KvErrNoDatabase:
      if (!titled) return Outcome::kNoDatabase;
      break;
    case KvErrBadOverlay:
      if (!titled) return Outcome::kBadOverlay;
      break;
    case KvErrNoCallsign:
      if (!titled) return Outcome::kNoCallsign;
      break;
  }
  return Outcome::kFound;
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kFound: return "found";
    case Outcome::kNotFound: return "not found";
    case Outcome::kNoDatabase: return "no database";
    case Outcome::kBadOverlay: return "bad overlay";
    case Outcome::kNoCallsign: return "no callsign";
  }
  return "";
}

std::string ProgramDirectory() {
  std::string path = Os().HostExecutablePath();
  std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool AnswerCapacity(const std::string& directory, bool through_exports, std::size_t& capacity,
                    std::string& error) {
  const std::string dir = WithSeparator(directory);
  inspect::CatalogueFile catalogue;
  inspect::ReadCatalogueBounded(dir + kCatalogueName, catalogue);
  if (catalogue.status == inspect::CatalogueRead::kTooLarge && through_exports &&
      static_cast<std::uint64_t>(catalogue.size) <= kMostAnswerBytes - kFixedRoom)
    inspect::ReadCatalogueBounded(dir + kCatalogueName, catalogue, catalogue.size);
  if (catalogue.status == inspect::CatalogueRead::kTooLarge) {
    error = ShownPath(dir + kCatalogueName) + ": " + inspect::CatalogueProblem(catalogue);
    if (through_exports)
      error += ", nor with --exports one whose label would make an answer larger than " +
               std::to_string(kMostAnswerBytes) + " bytes";
    else
      error += " (a logging program's lookup through the exports reads it, its whole "
               "label in every answer: --exports answers as they do)";
    return false;
  }
  std::uint64_t bytes = kFixedRoom + 2 * dir.size();
  if (catalogue.status == inspect::CatalogueRead::kRead) {
    bytes += static_cast<std::uint64_t>(catalogue.size);  // the label, at most
    const std::int64_t entries = std::max<std::int32_t>(catalogue.values.EntryCount, 0);
    std::int64_t lines = entries + 1;
    if (static_cast<std::uint64_t>(lines) * kLineRoom + bytes > kUnscannedBytes) {
      std::string problem;
      if (!inspect::LongestAnswerRun(dir, catalogue.values, 18 + entries, lines, problem)) {
        error = ShownPath(dir + OverlayFileName(catalogue.values.IssueNumber)) + ": " + problem;
        return false;
      }
      lines += 1;
    }
    bytes += static_cast<std::uint64_t>(lines) * kLineRoom;
  }
  if (bytes > kMostAnswerBytes) {
    error = ShownPath(dir) + ": one answer of this list could take " + std::to_string(bytes) +
            " bytes, more than korva holds (" + std::to_string(kMostAnswerBytes) +
            "); see korva check";
    return false;
  }
  capacity = static_cast<std::size_t>(bytes);
  return true;
}

void LookUp(const LibraryBinding& korva, const std::string& callsign, bool full,
            std::size_t capacity, Answer& answer) {
  // The not-found message and the messages repeat the callsign.
  char* buffer = AnswerBuffer(capacity + 2 * callsign.size());
  buffer[0] = '\0';  // the library reads the buffer's text before it writes
  answer.result = full ? korva.KvFindFull(callsign.c_str(), buffer)
                       : korva.KvFindMgr(callsign.c_str(), buffer);
  answer.text.assign(buffer);
}

std::string DamagedAnswerWarning(const Answer& answer, const std::string& callsign,
                                 const std::string& directory) {
  if (OutcomeOf(answer) != Outcome::kFound) return "";
  AnswerLineWalk lines(answer.text);
  std::string_view line;
  lines.Next(line);  // the title
  // A route text of zero bytes ends the answer at its first byte: a found
  // callsign with no route line at all.
  const char* problem = "no route line";
  bool any_line = false;
  while (lines.Next(line)) {
    any_line = true;
    problem = nullptr;
    if (line.find_first_not_of(' ') == std::string_view::npos) {
      problem = "an empty route line";
      break;
    }
    for (const char byte : line) {
      const unsigned char c = static_cast<unsigned char>(byte);
      if (c < 32 || c == 127) problem = "control bytes in a route line";
    }
    if (problem) break;
  }
  if (any_line && !problem) return "";
  return "the answer for " + callsign + " has " + problem +
         ": the data files may be damaged (a truncated overlay?); run 'korva check " +
         directory + "'";
}

std::vector<std::string> AnswerLines(const std::string& text) {
  std::vector<std::string> lines;
  AnswerLineWalk walk(text);
  std::string_view line;
  while (walk.Next(line)) lines.emplace_back(line);
  return lines;
}

bool AnswerLineWalk::Next(std::string_view& line) {
  const std::size_t size = text_.size();
  if (at_ >= size) return false;
  const char* const text = text_.data();
  // The first CR with an LF after it; a lone CR stays in the line.
  for (std::size_t from = at_;;) {
    const void* cr = std::memchr(text + from, '\r', size - from);
    if (!cr) break;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(cr) - text);
    if (end + 1 < size && text[end + 1] == '\n') {
      line = text_.substr(at_, end - at_);
      at_ = end + 2;
      return true;
    }
    from = end + 1;
    if (from >= size) break;
  }
  line = text_.substr(at_);
  at_ = size;
  return true;
}

void AppendPrintedLines(std::string_view text, std::string& out) {
  AnswerLineWalk walk(text);
  std::string_view line;
  while (walk.Next(line)) {
    out.append(line.data(), line.size());
    out += '\n';
  }
}

}  // namespace tool
}  // namespace korva

