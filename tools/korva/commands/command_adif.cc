// SPDX-License-Identifier: MIT
// korva adif: fills QSL_VIA (and QSL_SENT_VIA, QSLMSG) in an ADIF log from the list, with care.
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "tools/korva/support/atomic_file.h"
#include "tools/korva/support/adif_fill.h"
#include "tools/korva/support/adif_log.h"
#include "tools/korva/support/adif_review.h"
#include "format/text_rules.h"
#include "examine/answer_routes.h"
#include "tools/korva/support/bounded_cache.h"
#include "tools/korva/support/command_line.h"
#include "tools/korva/support/data_directory.h"
#include "tools/korva/support/library_answer.h"
#include "tools/binding/library_binding.h"
#include "tools/korva/support/progress_meter.h"
#include "tools/korva/commands/tool_commands.h"
#include "tools/korva/support/user_paths.h"

namespace korva {
namespace tool {
namespace {

const char kAdifHelp[] =
    "Usage: korva adif [--dir DIR] [--replace] [--text] [--sent-via] [--qslmsg]\n"
    "                  [--base-call] [--report FILE] [--exports] IN.adi\n"
    "                  [-o OUT.adi | --in-place]\n"
    "\n"
    "Reads an ADIF log and fills it from the QSL-manager list with care: a\n"
    "QSO's QSL_VIA that is empty (or missing) receives the manager's callsign\n"
    "of the first \"via\" route of its CALL that holds on the QSO's date\n"
    "(QSO_DATE; a QSO without one takes every route as holding); a QSL_VIA\n"
    "the operator entered is kept, and compared with the list. A route the\n"
    "list marks NOT via is never written; a home call, a pirate and a route\n"
    "text without a manager's callsign (\"LoTW only\") write nothing. A QSO\n"
    "without a QSL_VIA gets <QSL_VIA:n>MANAGER in front of its <EOR>; a QSO\n"
    "with more than one QSL_VIA gets it in each. The header, QSOs left alone\n"
    "and every other byte stay exactly as they were. Field names are matched\n"
    "in any letter case.\n"
    "\n"
    "  -o, --output OUT   write the log to OUT instead of standard output;\n"
    "                     OUT may not be IN\n"
    "  --in-place         replace IN itself\n"
    "  --replace          write the list's route over an entered QSL_VIA that\n"
    "                     differs from it (and over QSL_SENT_VIA and QSLMSG\n"
    "                     with --sent-via and --qslmsg)\n"
    "  --text             write the whole text of the first route line that is\n"
    "                     not a NOT-via warning (as KvFindMgr gives it: \"VIA\n"
    "                     BUREAU\", \"Home Call\"), as earlier versions did\n"
    "  --calls-only       the manager's callsign by the rule of earlier\n"
    "                     versions: the first route line, when it is a\n"
    "                     callsign or \"via\" and one in any letter case\n"
    "                     (\"via w3hnk\" gives W3HNK); the default reads the\n"
    "                     routes by the list's rules, which take no\n"
    "                     lower-case word for a callsign\n"
    "  --sent-via         set QSL_SENT_VIA where the routes that hold name\n"
    "                     exactly one method: B (bureau), D (direct), E (LoTW,\n"
    "                     eQSL); ADIF's M (manager) is import-only, never set\n"
    "  --qslmsg           set QSLMSG to the route's remaining text (the text\n"
    "                     after the manager's callsign and the route lines\n"
    "                     without one, joined by \"; \")\n"
    "  --base-call        a CALL with \"/\" that has no entry (OZ/DD5PX,\n"
    "                     K1ABC/P) takes the routes of its base call, as\n"
    "                     korva lookup --base-call finds it; counted as\n"
    "                     inferred, and named in the report\n"
    "  --report FILE      write one line per QSO that was not simply filled:\n"
    "                     tab-separated values with a heading line, or JSON\n"
    "                     Lines when FILE ends in .jsonl\n"
    "  --dir DIR          the data directory (default: the first place of\n"
    "                     the search korva find shows that holds a list)\n"
    "  --exports          look up through the five exports as a logging\n"
    "                     program does, instead of one open list (the same\n"
    "                     routes, each lookup reading both files again)\n"
    "  -h, --help         this text\n"
    "\n"
    "QSL_SENT_VIA and QSLMSG are set only where QSL_VIA ends as the list has\n"
    "it (filled, agreeing or replaced) or neither names a manager, and, like\n"
    "QSL_VIA, only where empty unless --replace.\n"
    "\n"
    "The default has changed: earlier versions wrote over every QSL_VIA.\n"
    "What they did by default is now --replace --text; what they did with\n"
    "--calls-only is now --replace --calls-only.\n"
    "\n"
    "Every run ends with a summary on standard error: the records; filled;\n"
    "replaced (with --replace); kept as entered; of the entered QSL_VIA, how\n"
    "many agree with the list, differ from it, and name a manager the list\n"
    "says is NOT the route; pirates; not found; with no manager in the list;\n"
    "inferred from the base call (with --base-call). The report names each\n"
    "record by its line, CALL and QSO_DATE, its status (agreeing, differing,\n"
    "not-via, unchecked: entered where the list names no manager, pirate,\n"
    "no-manager, not-found, no-call), the QSL_VIA entered, the list's, what\n"
    "was done (filled, replaced, kept, none) and the base call answered for.\n"
    "\n"
    "The routes all come from one snapshot of the data files: the list is\n"
    "opened once, so a list published into the directory while korva runs\n"
    "(korva pack replacing the files) is not mixed in. Each distinct CALL is\n"
    "looked up once (in a log of more than a hundred thousand different\n"
    "CALLs, one may be looked up again). With --exports the files are read\n"
    "at every lookup, as a logging program reads them; when they are\n"
    "replaced during the run, the log is looked up again from its first QSO\n"
    "in the new files (a few times at most), so that its routes never come\n"
    "from two lists.\n"
    "\n"
    "OUT, IN and the report are replaced safely: the new file is written\n"
    "beside the old one under a name no one can guess, flushed to disk and\n"
    "renamed over it, so a reader or a power cut sees the old file or the\n"
    "new one, never part of one; the temporary file a killed run leaves\n"
    "(named with the host and process id) is removed by the next run on that\n"
    "file. A symbolic link stays a link and the file it points to is\n"
    "replaced; permission bits, owner and group are kept where the system\n"
    "allows (a warning says when not); a file with more than one name (hard\n"
    "links) is refused, since replacing it would part it from the others.\n"
    "\n"
    "IN may be - for standard input. Exit status: 0 done, 2 usage error,\n"
    "unreadable or malformed log, no usable data directory, or the output\n"
    "not written.\n";

// What a pass over the log works out: for each record the fields to
// write (numbers of the distinct texts), the summary and the report.
struct LogFill {
  // Entry 0 is the empty string and stands for no text, so number 0 in a change means nothing to
  // write. Real texts start at 1.
  std::vector<std::string> texts{std::string()};
  // One entry per record at the record's own index, so it must be as long as the index's list of
  // records.
  std::vector<RecordChange> changes;
  FillSummary summary;
  // Goes up for a filled and for a replaced QSL_VIA alike, but not for a record where only
  // QSL_SENT_VIA or QSLMSG is set.
  std::size_t written = 0;  // records whose QSL_VIA was written
  std::string report;       // the report's lines, when one is asked for
};

// Finds a route text among the texts kept so far, by an open-addressed
// table of their numbers: no node or key copy per text, only the text
// itself kept, once.
class TextNumbers {
 public:
  // Only a reference is kept: the vector must outlive this object and already hold the empty entry
  // 0. Nothing else may add to it or reorder it meanwhile, as the slots hold positions in it.
  explicit TextNumbers(std::vector<std::string>& texts) : texts_(texts) {}

  // The number of `text` in the texts, added at their end when new.
  std::uint32_t NumberOf(const std::string& text) {
    // Keeps at least half the slots free, so that the search below always meets a free one and
    // ends. The first call finds no slots and makes 1024; the next growth comes when the vector
    // holds 512 entries, since 2 * 512 reaches 1024.
    if (2 * texts_.size() >= slots_.size()) Grow();
    // The mask works as a remainder only because the number of slots is a power of two: it starts
    // at 1024 and doubles. Another starting size would leave some slots out of reach.
    std::size_t slot = Hash(text) & (slots_.size() - 1);
    // A taken slot holding another text sends the search to the next one, wrapping from the last
    // to the first. A free slot proves that the text is new, which holds because entries are never
    // removed.
    for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1))
      if (texts_[slots_[slot]] == text) return slots_[slot];
    // Taken before push_back, so it is the index the text is about to get.
    const std::uint32_t number = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(text);
    slots_[slot] = number;
    return number;
  }

 private:
  static std::size_t Hash(const std::string& text) { return std::hash<std::string>()(text); }

  // Twice the slots, every text but number 0 (no route) placed again.
  void Grow() {
    std::vector<std::uint32_t> slots(slots_.empty() ? 1024 : 2 * slots_.size(), 0);
    // The slots depend on the mask, so the texts cannot simply be copied across and are hashed
    // again. Number 0 is left out because it marks a free slot.
    for (std::uint32_t number = 1; number < texts_.size(); ++number) {
      std::size_t slot = Hash(texts_[number]) & (slots.size() - 1);
      while (slots[slot] != 0) slot = (slot + 1) & (slots.size() - 1);
      slots[slot] = number;
    }
    slots_.swap(slots);
  }

  std::vector<std::string>& texts_;
  std::vector<std::uint32_t> slots_;  // 0: free, else a text's number
};

// How a pass over the log ended: complete, failed with the error text set, or to be made again
// because the data files changed under it.
enum class Routed { kDone, kFailed, kReplaced };

// What the run was asked for.
struct AdifRun {
  // Passed on to FillRecord as it stands; the other members are used by the pass itself.
  FillOptions fill;
  bool base_call = false;
  bool report = false;
  ReportFormat report_format = ReportFormat::kTabSeparated;
};

// A callsign's answer as the run keeps it: found (from the callsign or,
// with --base-call, its base call), and the route lines, each ended by LF.
const std::int32_t kNotFound = 0, kFound = 1, kFoundForBaseCall = 2;

// The reverse of KeptRouteLines: "A\nB\n" gives "A" and "B", and an empty text gives no lines.
// Each line must end in LF: without one, find gives npos, at wraps round to 0 and the loop never
// ends.
std::vector<std::string> RouteLinesOfKept(std::string_view kept) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < kept.size()) {
    const std::size_t end = kept.find('\n', at);
    lines.emplace_back(kept.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The route lines of a found answer (the title left out), each LF ended.
std::string KeptRouteLines(const std::string& answer_text) {
  AnswerLineWalk lines(answer_text);
  std::string_view line;
  std::string kept;
  // Moves past the title, which must not be taken for a route.
  lines.Next(line);  // the title
  while (lines.Next(line)) {
    kept.append(line.data(), line.size());
    kept += '\n';
  }
  return kept;
}

// Speaks of QSL_VIA alone: a record whose QSLMSG was written but whose QSL_VIA was left is still
// "kept" or "none".
std::string ActionOf(const RecordFill& fill, bool entered) {
  if (!fill.qsl_via.empty()) return fill.replaced ? "replaced" : "filled";
  return entered ? "kept" : "none";
}

// The lookups of one pass: each distinct callsign's answer is kept.
struct CallLookups {
  // Takes the source's count of replacements as it stands at the start of the pass; LookUpOnce
  // compares against it after each lookup.
  CallLookups(AnswerSource& answers, const std::string& dir, bool base)
      : source(answers), directory(dir), base_call(base), replacements(answers.replacements) {}
  AnswerSource& source;
  // A reference, like source, so both must outlive the pass.
  const std::string& directory;
  bool base_call;
  // Limited in size, so a callsign may be dropped and looked up again later. That costs time but
  // does not change the result, as a pass is given up when the data files change.
  BoundedCache kept{kRunCacheBytes};
  // Shared by all lookups of the pass and overwritten by each, so its text must be used before the
  // next one.
  Answer answer;
  // True once a lookup of this pass has been accepted, which means that answers of the present
  // data files may already be in use.
  bool looked_up = false;
  bool warned = false;
  std::uint64_t replacements = 0;
};

// The result of one callsign's lookup; FillLog turns the last two into the Routed values of the
// same names.
enum class Looked { kAnswered, kFailed, kReplaced };

// One lookup, with no cache. It checks for failure first, then for a change of the data files, and
// sets found only when the answer may be used.
Looked LookUpOnce(CallLookups& run, const std::string& callsign, std::int32_t& found,
                  std::string& error) {
  // Asks for the full answer, in which a single route line holding " - " is split into its parts
  // instead of being shortened.
  LookUp(run.source, callsign, true, run.answer);
  const Outcome outcome = OutcomeOf(run.answer);
  // The data files cannot be used, so no other callsign would fare better, and the pass ends here.
  if (outcome == Outcome::kNoDatabase || outcome == Outcome::kBadOverlay) {
    std::vector<std::string> lines = AnswerLines(run.answer.text);
    error = lines.empty() ? std::string("lookup failed") : ShownPath(lines[0]);
    return Looked::kFailed;
  }
  // A changed count means this answer may come from other files than the earlier ones. If nothing
  // was accepted before it, there is nothing to mix, and the new count simply becomes the one to
  // hold to.
  if (run.source.replacements != run.replacements) {
    if (run.looked_up) return Looked::kReplaced;
    run.replacements = run.source.replacements;  // nothing known of the old pair yet
  }
  run.looked_up = true;
  const std::string warning =
      run.warned ? "" : DamagedAnswerWarning(run.answer, callsign, run.directory);
  if (!warning.empty()) {
    std::fprintf(stderr, "korva adif: warning: %s\n", warning.c_str());
    run.warned = true;
  }
  // Any outcome other than found that gets this far counts as not found.
  found = outcome == Outcome::kFound ? kFound : kNotFound;
  return Looked::kAnswered;
}

// The kept answer of `callsign`: `found`, the route lines and, for an
// answer of a base call, that call (kept in front of the lines).
Looked AnswerOf(CallLookups& run, const std::string& callsign, std::int32_t& found,
                std::string& lines, std::string& base, std::string& error) {
  CachedValue cached;
  base.clear();
  if (run.kept.Find(callsign, cached)) {
    found = cached.number;
    // Copied out because a base call is cut off the front below, and the kept text must still have
    // it for the next QSO with this callsign.
    lines.assign(cached.text.data(), cached.text.size());
  } else {
    Looked looked = LookUpOnce(run, callsign, found, error);
    if (looked != Looked::kAnswered) return looked;
    lines = found == kFound ? KeptRouteLines(run.answer.text) : std::string();
    // The callsign's own entry has precedence; the base call is tried only when there is none.
    if (run.base_call && found != kFound) {
      // Candidates are tried in the order given and the first one found wins. A failure or a
      // change of the files during any of them ends the search at once, before anything is kept.
      for (const std::string& candidate : inspect::BaseCallCandidatesOf(callsign)) {
        std::int32_t base_found = kNotFound;
        looked = LookUpOnce(run, candidate, base_found, error);
        if (looked != Looked::kAnswered) return looked;
        if (base_found != kFound) continue;
        found = kFoundForBaseCall;
        // run.answer is now the candidate's, not the callsign's. If K1ABC/P is answered by K1ABC
        // with the line "via W3HNK", "K1ABC\nvia W3HNK\n" is kept.
        lines = candidate + "\n" + KeptRouteLines(run.answer.text);
        break;
      }
    }
    // A miss is kept too, with empty lines, so an unknown station worked fifty times does not cost
    // fifty lookups. With base calls asked for, the entry also stands for all the candidates that
    // were tried.
    run.kept.Insert(callsign, found, lines);
  }
  // Done for fresh and kept answers alike, as both have the base call as their first line here.
  // The caller gets the route lines alone, and base is empty for the other answers.
  if (found == kFoundForBaseCall) {
    const std::size_t end = lines.find('\n');
    base = lines.substr(0, end);
    lines.erase(0, end + 1);
  }
  return Looked::kAnswered;
}

// One pass over the log: each record's outcome from its callsign's routes
// on its QSO date and what the operator entered. kReplaced: the lookups go
// through the exports and the publisher replaced the data files after the
// first, so that the routes found so far may be of another list than the
// ones to come.
Routed FillLog(AnswerSource& source, const std::string& name, const std::string& bytes,
               const AdifIndex& index, const std::string& directory, const AdifRun& asked,
               bool& warned, LogFill& log, std::string& error) {
  const std::size_t record_count = index.records.size();
  CallLookups run(source, directory, asked.base_call);
  // Carried in from an earlier pass, so that a log looked up again does not repeat the warning
  // about a damaged answer.
  run.warned = warned;
  TextNumbers number_of_text(log.texts);
  ProgressMeter progress("korva adif: " + name, "QSOs",
                         static_cast<std::int64_t>(record_count));
  // Sized up front, so that records passed over below still have an entry, one that changes
  // nothing.
  log.changes.assign(record_count, RecordChange());
  if (asked.report) log.report = ReportHeading(asked.report_format);
  std::string callsign, lines, base;
  for (std::size_t number = 0; number < record_count; ++number) {
    progress.Tick(static_cast<std::int64_t>(number));
    const IndexedRecord& record = index.records[number];
    EnteredFields entered;
    // Read before the callsign is looked at, since the summary and the report need the entered
    // value of records without a usable CALL as well.
    entered.qsl_via = EnteredValue(bytes, FieldsOf(index, number, SetField::kQslVia));
    callsign.assign(bytes, record.call_start, record.call_length);
    RecordFill fill;
    std::int32_t found = kNotFound;
    // An unterminated record takes this path even when it has a CALL: it is to stay unchanged, so
    // it gets no lookup.
    if (!record.terminated || !record.has_call ||
        callsign.find_first_not_of(" \t\r\n") == std::string::npos) {
      fill.status = FillStatus::kNoCall;
    } else {
      const Looked looked = AnswerOf(run, callsign, found, lines, base, error);
      // Handed back before the returns below, so that a pass given up halfway still passes on that
      // the warning was shown.
      warned = run.warned;
      if (looked == Looked::kFailed) return Routed::kFailed;
      if (looked == Looked::kReplaced) return Routed::kReplaced;
      if (found == kNotFound) {
        fill.status = FillStatus::kNotFound;
      } else {
        // These two matter only to FillRecord, so they are not read for records without an answer.
        entered.sent_via = EnteredValue(bytes, FieldsOf(index, number, SetField::kQslSentVia));
        entered.qslmsg = EnteredValue(bytes, FieldsOf(index, number, SetField::kQslMsg));
        const std::vector<std::string> route_lines = RouteLinesOfKept(lines);
        const std::string date =
            IsoDateOfAdif(bytes.substr(record.qso_date_start, record.qso_date_length));
        // The routes have to be read for the callsign whose entry they come from: for K1ABC/P
        // answered by its base call, that is K1ABC.
        const std::string answered =
            found == kFoundForBaseCall ? base : LookedUpCallsign(callsign);
        fill = FillRecord(route_lines, inspect::RoutesOfAnswer(route_lines, answered), date, entered,
                          asked.fill);
      }
    }
    const bool inferred = found == kFoundForBaseCall;
    // Called once for each record, whatever its status, so that the summary covers the whole log.
    log.summary.Count(fill, !entered.qsl_via.empty(), inferred);
    RecordChange& change = log.changes[number];
    // An empty value means the field is to be left alone. Its number then stays as RecordChange()
    // set it, and no text is added.
    if (!fill.qsl_via.empty()) {
      // Many QSOs share a manager, so a record holds only a number and the text is stored once.
      // The array is indexed by the value of SetField.
      change.text[static_cast<int>(SetField::kQslVia)] = number_of_text.NumberOf(fill.qsl_via);
      ++log.written;
    }
    if (!fill.sent_via.empty())
      change.text[static_cast<int>(SetField::kQslSentVia)] = number_of_text.NumberOf(fill.sent_via);
    if (!fill.qslmsg.empty())
      change.text[static_cast<int>(SetField::kQslMsg)] = number_of_text.NumberOf(fill.qslmsg);
    // Plain fills are left out of the report, but one answered through a base call is listed even
    // when filled, because that route was inferred and may need a look.
    if (asked.report && (fill.status != FillStatus::kFilled || inferred)) {
      ReportRow row;
      row.line = record.line;
      row.call = record.has_call ? callsign : std::string();
      // The date as the log has it, not the ISO form used for choosing routes.
      row.qso_date = bytes.substr(record.qso_date_start, record.qso_date_length);
      row.status = FillStatusName(fill.status);
      row.entered = entered.qsl_via;
      row.list = fill.list_value;
      row.action = ActionOf(fill, !entered.qsl_via.empty());
      if (inferred) row.base_call = base;
      log.report += ReportLine(asked.report_format, row);
    }
  }
  progress.Finish();
  return Routed::kDone;
}

// The fill of every record from one pair of data files: through the
// exports, a pass during which the publisher replaced the pair is made
// again from the start, a few times at most.
bool FillFromOnePair(AnswerSource& source, const std::string& name, const std::string& bytes,
                     const AdifIndex& index, const std::string& directory, const AdifRun& asked,
                     LogFill& log, std::string& error) {
  const int kMostPasses = 4;
  // Lives outside the loop so that it lasts from one pass to the next, unlike the fill.
  bool warned = false;
  for (int pass = 1;; ++pass) {
    // Starts afresh: texts, counts and report lines of a pass that was given up come from the old
    // files and must not mix with the new ones.
    log = LogFill();
    const Routed routed = FillLog(source, name, bytes, index, directory, asked, warned, log, error);
    // Only a replacement leads to another pass. A failure returns false with the error that
    // FillLog set.
    if (routed != Routed::kReplaced) return routed == Routed::kDone;
    // Passes 1 to 3 end with the message below and another try, the fourth with an error. The
    // limit keeps a publisher that never rests from holding the run forever.
    if (pass == kMostPasses) {
      error = "the data files were replaced during each of " + std::to_string(kMostPasses) +
              " passes over the log; try again when the publisher is done";
      return false;
    }
    std::fprintf(stderr,
                 "korva adif: the data files were replaced during the lookups; "
                 "looking the log up again in the new ones\n");
  }
}

}  // namespace

// Works in stages: arguments and paths are checked, the log is read and indexed, all records are
// filled from the list, and only then is the log written, followed by the report. The order lets
// errors of the earlier stages end the run before any output file is touched.
int RunAdif(const std::vector<std::string>& args) {
  static const std::vector<OptionSpec> kSpecs = {{"output", 'o', true},
                                                 {"in-place", 0, false},
                                                 {"dir", 'd', true},
                                                 {"replace", 0, false},
                                                 {"text", 0, false},
                                                 {"calls-only", 0, false},
                                                 {"sent-via", 0, false},
                                                 {"qslmsg", 0, false},
                                                 {"report", 0, true},
                                                 {"base-call", 0, false},
                                                 {"exports", 0, false},
                                                 {"help", 'h', false}};
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, kSpecs, parsed, error)) return UsageError("adif", error);
  if (parsed.Has("help")) return PrintHelp(kAdifHelp);
  if (parsed.operands.size() != 1)
    return UsageError("adif", parsed.operands.empty()
                                  ? "no input log given"
                                  : "only one input log can be given");
  if (parsed.Has("text") && parsed.Has("calls-only"))
    return UsageError("adif", "--text and --calls-only exclude each other");
  AdifRun asked;
  asked.fill.replace = parsed.Has("replace");
  asked.fill.text = parsed.Has("text");
  asked.fill.first_line_call = parsed.Has("calls-only");
  asked.fill.sent_via = parsed.Has("sent-via");
  asked.fill.qslmsg = parsed.Has("qslmsg");
  asked.base_call = parsed.Has("base-call");
  // Every path as the user's shell means it: the first lookup makes the
  // data directory current.
  const std::string input = AbsoluteUserPath(parsed.operands[0]);
  const bool in_place = parsed.Has("in-place");
  const std::string output =
      parsed.Has("output") ? AbsoluteUserPath(parsed.Value("output")) : "-";
  asked.report = parsed.Has("report");
  const std::string report = asked.report ? AbsoluteUserPath(parsed.Value("report")) : "";
  // The format follows from the file name, and is used only when a report was asked for.
  asked.report_format = ReportFormatOfName(report);
  if (in_place && parsed.Has("output"))
    return UsageError("adif", "--in-place and --output exclude each other");
  if (in_place && input == "-")
    return UsageError("adif", "--in-place needs a file, not standard input");
  if (!in_place && output != "-" && input != "-" && SameFile(input, output))
    return UsageError("adif", output + ": is the input log; use --in-place to replace it");
  if (asked.report) {
    // The value as typed is tested for being empty, since the path made from it need not be.
    // Unlike the log, the report cannot go to standard output.
    if (parsed.Value("report").empty() || report == "-")
      return UsageError("adif", "--report needs a file name");
    if (input != "-" && SameFile(input, report))
      return UsageError("adif", parsed.Value("report") + ": is the input log");
    const std::string target = in_place ? input : output;
    // The log is written before the report, so one shared path would leave the report in the place
    // of the log. Comparing the path texts also covers an output that does not exist yet.
    if (target != "-" && (target == report || SameFile(target, report)))
      return UsageError("adif", parsed.Value("report") + ": is the output log");
  }

  // Held in memory until the end: the index has only offsets into these bytes, and
  // WriteWithChanges copies the unchanged parts from them. This is also what makes replacing the
  // input possible.
  std::string bytes;
  if (!ReadWholeFile(input, bytes, error)) return DataError("adif", error);
  const std::string name = input == "-" ? "(standard input)" : parsed.operands[0];
  AdifIndex index;
  std::vector<std::size_t> unterminated;
  if (!IndexAdif(bytes, index, unterminated, error))
    return DataError("adif", name + ": " + error);
  const std::size_t record_count = index.records.size();
  // Only a warning: the run goes on, and these records count as having no usable CALL.
  for (std::size_t line : unterminated)
    std::fprintf(stderr, "korva adif: %s: line %zu: record has no <EOR>; left unchanged\n",
                 name.c_str(), line);

  std::string directory;
  if (!ChooseDataDirectory(parsed.Has("dir"), AbsoluteUserPath(parsed.Value("dir")), directory,
                           error))
    return DataError("adif", error + "\nNothing written.");
  const std::string target = in_place ? input : output;
  // Checked after the directory is chosen and before the list is opened, so that a log or report
  // aimed at one of the list's own files is refused early.
  if (target != "-" && IsDataFileInUse(target, directory))
    return UsageError("adif", (in_place ? parsed.operands[0] : parsed.Value("output")) +
                                  ": is a data file of the list in use; the log "
                                  "cannot be written there");
  if (asked.report && IsDataFileInUse(report, directory))
    return UsageError("adif", parsed.Value("report") +
                                  ": is a data file of the list in use; the report "
                                  "cannot be written there");

  AnswerSource source;
  // The directory is passed as a chosen one even without --dir, because ChooseDataDirectory has
  // settled it by now.
  if (!OpenAnswerSource(directory, true, parsed.Has("exports"), source, error))
    return DataError("adif", error + " (nothing written)");
  LogFill log;
  const bool filled = FillFromOnePair(source, name, bytes, index, directory, asked, log, error);
  // Closed before the result is looked at, so a failed fill releases the source too.
  CloseAnswerSource(source);
  if (!filled) return DataError("adif", error + " (nothing written)");

  if (target == "-") {
    UseBinaryStdout();
    // A short write gives false, which makes WriteWithChanges report failure.
    ByteSink to_stdout = [](const char* data, std::size_t size) {
      return std::fwrite(data, 1, size, stdout) == size;
    };
    // Output may still sit in the buffer after the last write, so the flush must succeed as well
    // before the log counts as written.
    if (!WriteWithChanges(bytes, index, log.texts, log.changes, to_stdout) ||
        std::fflush(stdout) != 0)
      return StdoutWriteFailed("adif");
  } else {
    // Captures by reference, which holds because the call below is made while bytes, index and log
    // still exist.
    FileWriter write = [&](const ByteSink& sink) {
      return WriteWithChanges(bytes, index, log.texts, log.changes, sink);
    };
    std::string warning;
    if (!Files().ReplaceUserFile(target, write, error, warning)) return DataError("adif", error);
    // The file has been replaced at this point, so a warning does not change the exit status.
    if (!warning.empty()) std::fprintf(stderr, "korva adif: warning: %s\n", warning.c_str());
  }
  // Comes after the log, so that no report tells of changes that failed to reach it. If the report
  // itself fails, the log stays written, and the message says so.
  if (asked.report) {
    FileWriter write = [&](const ByteSink& sink) {
      return sink(log.report.data(), log.report.size());
    };
    std::string warning;
    if (!Files().ReplaceUserFile(report, write, error, warning))
      return DataError("adif", error + " (the log was written; the report was not)");
    if (!warning.empty()) std::fprintf(stderr, "korva adif: warning: %s\n", warning.c_str());
  }
  // Counts the written QSL_VIA, replaced ones included, and not the routes found: an entered value
  // that was kept does not add to it even if the list has a route.
  std::fprintf(stderr, "korva adif: %s: %zu of %zu QSOs got a route\n",
               name.c_str(), log.written, record_count);
  std::fprintf(stderr, "korva adif: summary: %s\n",
               SummaryText(log.summary, asked.fill, asked.base_call).c_str());
  return kExitOk;
}

}  // namespace tool
}  // namespace korva
