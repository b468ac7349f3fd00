// SPDX-License-Identifier: MIT
#include "tools/korva/support/pair_summary.h"

#include "format/catalogue_grammar.h"
#include "format/header_fields.h"
#include "format/made_time.h"
#include "examine/pair_reading.h"
#include "platform/console.h"

namespace korva {
namespace tool {

// Reads which list a data directory holds, or says which file kept it from being read.
// ReadPairSummary first gives the directory a separator, since file names are appended to it
// directly, then opens the pair, copies out what it needs and closes it. An empty directory stays
// empty, so the names remain relative. AgeInDays turns the time found into an age.
std::string DirectoryWithSeparator(const std::string& directory) {
  std::string dir = directory;
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

bool ReadPairSummary(const std::string& directory, PairSummary& summary, std::string& error) {
  const std::string dir = DirectoryWithSeparator(directory);
  inspect::ReadablePair pair;
  const inspect::PairReading reading = inspect::OpenPairToRead(dir, pair);
  const CatalogueValues& values = pair.catalogue.values;
  const std::string catalogue_name = ShownPath(dir + kCatalogueName);
  const std::string overlay_name = ShownPath(dir + OverlayFileName(values.IssueNumber));
  switch (reading) {
    case inspect::PairReading::kOpened:
      break;
    case inspect::PairReading::kNoCatalogue:
      error = catalogue_name + ": " + inspect::CatalogueProblem(pair.catalogue);
      return false;
    case inspect::PairReading::kNoOverlay:
      error = overlay_name + ": missing, or held open by another program";
      return false;
    case inspect::PairReading::kNoHeader:
      error = catalogue_name + ": header last block " + std::to_string(values.HeaderLast) +
              " is not one a header can have";
      return false;
    case inspect::PairReading::kOtherIssue:
      error = overlay_name + ": its header does not carry the catalogue's issue " +
              IssueTextOf(values.IssueNumber) + " (lookups answer 302)";
      return false;
    case inspect::PairReading::kTooManyEntries:
      error = overlay_name + ": " + std::to_string(pair.entries) +
              " index entries; korva reads lists of up to " +
              std::to_string(inspect::kMostIndexEntries);
      return false;
  }
  PairSummary read;
  read.issue = values.IssueNumber;
  read.label = values.IssueLabel;
  read.overlay_name = OverlayFileName(values.IssueNumber);
  // A made field that does not parse is no failure: made stays empty, made_time stays -1, and the
  // summary is still returned.
  std::int64_t made = 0;
  if (ParseMadeHeaderText(pair.overlay.Header[kHeaderMadeField], made)) {
    read.made_time = made;
    read.made = MadeTimeText(made);
  }
  // Closing waits until the header field has been read; summary is assigned last, so a failed read
  // leaves the caller's value as it was.
  inspect::ClosePair(pair);
  summary = read;
  return true;
}

std::int64_t AgeInDays(std::int64_t made_time, std::int64_t now) {
  // Division drops the part day: 172799 seconds give 1, 172800 give 2.
  return now <= made_time ? 0 : (now - made_time) / 86400;
}

}  // namespace tool
}  // namespace korva
