// SPDX-License-Identifier: MIT
#include "tools/korva/support/harvest_inputs.h"

#include <cstdio>

#include "pack/list_rules.h"
#include "tools/korva/support/adif_stream.h"
#include "tools/korva/support/harvest_dates.h"
#include "tools/korva/support/input_pieces.h"
#include "tools/korva/support/line_stream.h"
#include "tools/korva/support/manager_phrases.h"
#include "tools/korva/support/spot_line.h"

namespace korva {
namespace tool {
namespace {



// Where an input was read: "log.adi:12", made only for a message.
struct Where {
  // Kept by reference, so a Where must not outlive the name it was made with. The readers below
  // make one for each record or line and drop it before the next; the text is put together in
  // Note, for messages that are shown.
  const std::string& name;
  std::size_t line;
  std::string Text() const { return name + ":" + std::to_string(line); }
};

void Note(HarvestTally& tally, const char* kind, const Where& where, const std::string& what) {
  // A kind not yet in the map starts at 0, so new kinds need no setting up.
  std::size_t& shown = tally.shown[kind];
  // Tested before the count goes up and the next test after it, so both agree: the 25th message
  // finds 24 here and 25 below, and is shown. From the 26th on the progress line is left alone and
  // the count still rises.
  if (shown < kMostShownMessages && tally.progress) tally.progress->Finish();
  if (++shown <= kMostShownMessages)
    std::fprintf(stderr, "korva harvest: %s: %s\n", where.Text().c_str(), what.c_str());
}

}  // namespace

// Takes a call already trimmed and upper-cased, as Harvest passes it. The limit of 12 is also the
// longest call HarvestTable packs into a key, so the two belong together.
bool IsHarvestableStation(const std::string& call) {
  if (call.empty() || call.size() > 12) return false;
  for (unsigned char c : call)
    if (!pack::IsCallsignCharacter(c)) return false;
  return true;
}

namespace {

// Strips spaces and tabs at both ends: of " ab1c\t" start becomes 1 and end 5, leaving four
// characters. Text of blanks alone gives an empty string, which HarvestLog takes as no QSL_VIA at
// all.
std::string TrimmedCall(const std::string& text) {
  std::size_t start = 0, end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return pack::UpperCaseCallsign(text.substr(start, end - start));
}

// One report of a station and its manager: checked, then counted.
void Harvest(HarvestQueue& table, HarvestTally& tally, const Where& where,
             const std::string& written_call, const std::string& manager, std::int32_t date,
             SourceKind kind, std::uint32_t source, bool confirmed) {
  // Done before the checks, so that the comparison with the manager and the table's lookup both
  // see one spelling of the call. The refusal message shows the call as written, to be found in
  // the input.
  const std::string call = TrimmedCall(written_call);
  if (!IsHarvestableStation(call)) {
    ++tally.refused;
    Note(tally, "refused", where,
         "callsign " + pack::ShownText(written_call) +
             " is not one the packer takes (A-Z, 0-9, '/', at most 12); skipped");
    return;
  }
  // Compared byte for byte, so the manager must come in the same upper-case form. A manager
  // differing by so much as a suffix is not the station itself and is counted.
  if (manager == call) {
    ++tally.self;
    Note(tally, "self", where, "manager " + manager + " is the station itself; skipped");
    return;
  }
  // This goes into the queue; the report may reach the harvested table several reports later.
  table.Add(call, manager, date, kind, source, confirmed);
}

// A valid QSLRDATE is enough, even when QSL_RCVD is empty or says N. In ADIF an "E" in
// QSL_RCVD_VIA is an electronic confirmation, which says nothing of the manager's route, so it
// overrides both signs.
bool Confirmed(const AdifQso& qso) {
  std::string received = TrimmedCall(qso.qsl_rcvd), via = TrimmedCall(qso.qsl_rcvd_via);
  const bool came = received == "Y" || received == "V" || AdifDate(qso.qslrdate) != 0;
  return came && via != "E";
}

}  // namespace

// The checks run in a fixed order and the first to fail decides the counter, so a QSO is skipped
// for one reason. When this returns false, the reports made before the failure stay in the table
// and the tally.
bool HarvestLog(const std::string& path, const std::string& name, std::uint32_t source,
                HarvestTable& harvested, HarvestTally& tally, std::string& error) {
  InputPieces input;
  if (!input.Open(path, error)) return false;
  // The queue's destructor flushes it, so every return below, those with an error included, leaves
  // its reports in `harvested`.
  HarvestQueue table(harvested);
  AdifStream stream(input.Source());
  if (tally.progress) tally.progress->Update(tally.stage, tally.read, 0);
  AdifQso qso;
  while (stream.Next(qso)) {
    // Runs on across all inputs sharing the tally and counts unterminated records too; `qsos`
    // leaves those out.
    ++tally.read;
    if (tally.progress) tally.progress->Tick(tally.read);
    const Where where{name, qso.line};
    if (!qso.terminated) {
      ++tally.malformed;
      Note(tally, "malformed", where, qso.problem + "; record skipped");
      continue;
    }
    ++tally.qsos;
    // Comes before the look at QSL_VIA, so a QSO with an overlong field counts as malformed
    // whether or not it names a manager.
    if (!qso.long_field.empty()) {
      ++tally.malformed;
      Note(tally, "malformed", where, "field " + pack::ShownText(qso.long_field) +
                                          " is too long to be a callsign or date; QSO skipped");
      continue;
    }
    // No route to learn here: such a QSO counts in `qsos` alone and gives no message.
    if (!qso.has_via || TrimmedCall(qso.qsl_via).empty()) continue;
    ++tally.with_via;
    if (!qso.has_call) {
      ++tally.malformed;
      Note(tally, "malformed", where, "QSO with QSL_VIA but no CALL; skipped");
      continue;
    }
    const std::int32_t date = AdifDate(qso.qso_date);
    // In the table 0 stands for undated, so a QSO without a valid date must stop here for log
    // evidence to be dated throughout.
    if (date == 0) {
      ++tally.malformed;
      Note(tally, "malformed", where,
           (qso.has_date ? "QSO_DATE " + pack::ShownText(qso.qso_date) + " is no date YYYYMMDD"
                         : std::string("QSO without QSO_DATE")) + "; skipped");
      continue;
    }
    std::string manager;
    const ManagerFound found = ManagerInQslVia(qso.qsl_via, manager);
    if (found == ManagerFound::kAmbiguous) {
      ++tally.ambiguous;
      Note(tally, "ambiguous", where,
           "QSL_VIA " + pack::ShownText(qso.qsl_via) + " names two managers; skipped");
      continue;
    }
    // Anything else than one clear manager is counted without a message.
    if (found != ManagerFound::kManager) {
      ++tally.no_manager;
      continue;
    }
    Harvest(table, tally, where, qso.call, manager, date, SourceKind::kLog, source,
            Confirmed(qso));
  }
  // The loop ends alike at the end of the log and at a failed read; the error text tells them
  // apart. It is asked before saw_tag, so a failed read is not reported as a file without ADIF.
  if (!stream.error().empty()) {
    error = stream.error();
    return false;
  }
  if (!stream.saw_tag()) {
    error = name + ": holds no ADIF field, <EOH> or <EOR>; not an ADIF log";
    return false;
  }
  return true;
}

namespace {

const std::size_t kMostSpotLine = 4096;

// Each line counted in `spot_lines` also goes into one of `other_lines`, `malformed` or `spots`,
// so a new way out must keep that sum.
void HarvestSpotLine(const std::string& line, const Where& where, std::uint32_t source,
                     HarvestQueue& table, HarvestTally& tally) {
  ++tally.spot_lines;
  Spot spot;
  std::string problem;
  const SpotRead read = ReadSpotLine(line, spot, problem);
  if (read == SpotRead::kNotSpot) {
    ++tally.other_lines;
    return;
  }
  if (read == SpotRead::kBad) {
    ++tally.malformed;
    Note(tally, "malformed", where, "spot line not read: " + problem + "; skipped");
    return;
  }
  // Counted before the manager is looked for: HarvestSpots uses this number to tell whether the
  // file held spots at all, with or without a route.
  ++tally.spots;
  std::string manager;
  const ManagerFound found = ManagerInComment(spot.comment, manager);
  if (found == ManagerFound::kAmbiguous) {
    ++tally.ambiguous;
    Note(tally, "ambiguous", where,
         "comment " + pack::ShownText(spot.comment) + " names two managers; skipped");
    return;
  }
  if (found != ManagerFound::kManager) {
    // Unlike a filled QSL_VIA, a comment naming no manager is ordinary, so just the kNotCallsign
    // result is counted.
    if (found == ManagerFound::kNotCallsign) ++tally.no_manager;
    return;
  }
  // A spot says nothing of a QSL received, hence the false.
  Harvest(table, tally, where, spot.spotted, manager, spot.date, SourceKind::kSpots, source,
          false);
}

}  // namespace

bool HarvestSpots(const std::string& path, const std::string& name, std::uint32_t source,
                  HarvestTable& harvested, HarvestTally& tally, std::string& error) {
  InputPieces input;
  if (!input.Open(path, error)) return false;
  HarvestQueue table(harvested);
  LineStream lines(input.Source(), kMostSpotLine);
  if (tally.progress) tally.progress->Update(tally.stage, tally.read, 0);
  std::string line;
  bool too_long = false;
  std::size_t length = 0;
  // The tally runs on over several files, so this file's spots show as a difference: 40 before and
  // still 40 after means none here.
  const long long spots_before = tally.spots;
  while (lines.Next(line, too_long, length)) {
    ++tally.read;
    if (tally.progress) tally.progress->Tick(tally.read);
    const Where where{name, lines.number()};
    // Counted here as a spot line because HarvestSpotLine, which does so for the others, is not
    // called.
    if (too_long) {
      ++tally.spot_lines;
      ++tally.malformed;
      Note(tally, "malformed", where,
           "line of " + std::to_string(length) + " bytes, longer than a spot; skipped");
      continue;
    }
    HarvestSpotLine(line, where, source, table, tally);
  }
  if (!lines.error().empty()) {
    error = lines.error();
    return false;
  }
  // A log given after --spots by mistake, say, reads as lines of no spot.
  if (tally.spots == spots_before && lines.number() > 0 && tally.progress)
    tally.progress->Finish();
  // A warning and not a failure: the harvest goes on with the other inputs. An empty file has line
  // number 0 and gives no warning.
  if (tally.spots == spots_before && lines.number() > 0)
    std::fprintf(stderr, "korva harvest: warning: %s: no spot line in its %zu lines\n",
                 name.c_str(), lines.number());
  return true;
}

}  // namespace tool
}  // namespace korva
