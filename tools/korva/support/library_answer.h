// SPDX-License-Identifier: MIT
// One lookup through the exports, and the answer split into lines.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_LIBRARY_ANSWER_H_
#define KORVA_TOOLS_KORVA_SUPPORT_LIBRARY_ANSWER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/korva_list.h"
#include "tools/binding/library_binding.h"
#include "examine/pair_stamp.h"

namespace korva {
namespace tool {

struct Answer {
  std::int32_t result = 0;
  std::string text;  // exactly as the library wrote it, CR LF included
};

enum class Outcome { kFound, kNotFound, kNoDatabase, kBadOverlay, kNoCallsign };

// What a lookup's result means. A found callsign gives -1 or its line
// count, which can itself reach 301 to 303 for a callsign with that many
// lines; only an answer without the title line is one of the errors.
Outcome OutcomeOf(const Answer& answer);

// "found", "not found", "no database", "bad overlay", "no callsign".
const char* OutcomeName(Outcome outcome);

// The directory the library reads when the host sets none: the directory
// of this program's executable, as the library itself works it out.
std::string ProgramDirectory();

// How large an Answer buffer must be for lookups in `directory` (the text
// given to KvSetPath, or ProgramDirectory()). The library writes an answer
// of any length and is told no size, so the tool works out a bound from
// what the data can produce: every answer line comes from one 13-byte index
// entry and is at most a few dozen bytes long, the title line holds the
// catalogue's label, and the error messages hold the directory. For a big
// list the index is read once for the longest run of entries one answer
// can show, so that the bound fits a 32-bit process. False, with `error`
// saying why, for a directory whose answers could not be held (a
// catalogue of megabytes, a list of more index entries than any real one,
// an answer of more than hundreds of megabytes).
//
// `through_exports`: the answers are those of the five exports, which read
// a catalogue of any size and put its whole label into every answer; a
// catalogue larger than kLargestCatalogue is then taken as they take it,
// as long as one answer holding its label fits what korva holds.
bool AnswerCapacity(const std::string& directory, bool through_exports, std::size_t& capacity,
                    std::string& error);

// A warning for a found answer whose route lines are empty or hold control
// bytes (the overlay is damaged, truncated say); "" for a sound answer.
std::string DamagedAnswerWarning(const Answer& answer, const std::string& callsign,
                                 const std::string& directory);

// Looks `callsign` up in brief or full mode, into `answer` (its room
// reused from one lookup to the next).
void LookUp(const LibraryBinding& korva, const std::string& callsign, bool full,
            std::size_t capacity, Answer& answer);

// Where the lookups of one command go. By default a list of the handle
// interface, opened once on the data directory: no current-directory
// change, no file created, the files read once, so that every answer of
// the run comes from the pair that was there when it started, whatever
// the publisher does meanwhile. With --exports, the five exports, called
// as a logging program calls them: each lookup reads the files afresh, and
// the pair is stamped after it; an answer is kept only when the stamp did
// not change during its lookup (else the callsign is looked up again), and
// `replacements` counts the changes, so that a command can let go of what
// it worked out from the pair before. The answers are the same bytes
// either way.
struct AnswerSource {
  korva_list* list = nullptr;
  const LibraryBinding* exports = nullptr;
  std::size_t capacity = 0;  // of the exports' answer buffer
  // When the list could not be opened: the answer the exports give for
  // such a directory (301 or 302 with the file's name), for every lookup.
  Answer refused;
  // Through the exports: the data directory, the pair's last stamp, and
  // how many times it changed since the source was opened.
  std::string directory;
  inspect::PairStamp stamp;
  std::uint64_t replacements = 0;
};

// Opens a source on `directory` (absolute; ProgramDirectory() when the
// user named none, then `named` is false and the library's own default is
// used). False, with `error` set, when the library cannot be reached; a
// data directory that cannot be used is not an error here, its lookups
// answer as the exports would.
bool OpenAnswerSource(const std::string& directory, bool named, bool through_exports,
                      AnswerSource& source, std::string& error);

// Looks `callsign` up through the source in brief or full mode, into
// `answer` (its room reused from one lookup to the next).
void LookUp(AnswerSource& source, const std::string& callsign, bool full, Answer& answer);

// Through the exports: stamps the pair now and counts a replacement when
// it differs from the last stamp, so that a command can tell whether what
// it worked out before still holds. Nothing for a list.
void NotePublish(AnswerSource& source);

void CloseAnswerSource(AnswerSource& source);

// The answer's lines without their CR LF; a last piece without a line end
// (the 301 message has none) is a line too.
std::vector<std::string> AnswerLines(const std::string& text);

// The same lines one by one, as views into the text: for the passes over
// every answer of a run, which copy none of them.
class AnswerLineWalk {
 public:
  explicit AnswerLineWalk(std::string_view text) : text_(text) {}
  // The next line; false past the last.
  bool Next(std::string_view& line);

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Appends the answer's lines to `out` as korva lookup prints them: each
// line ended by LF alone.
void AppendPrintedLines(std::string_view text, std::string& out);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_LIBRARY_ANSWER_H_
