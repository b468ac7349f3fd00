// SPDX-License-Identifier: MIT
#include "tools/korva/support/readable_pair.h"

#include "format/catalogue_grammar.h"
#include "examine/bounded_catalogue.h"
#include "platform/console.h"
#include "tools/korva/support/user_paths.h"

namespace korva {
namespace tool {

// Opens a directory's pair and leaves it open for the caller on success, or turns the reason it
// could not be opened into one message. OpenPairToRead does the opening, and the switch maps each
// other outcome to an error that begins with the file concerned.
bool OpenReadablePair(const std::string& directory, inspect::ReadablePair& pair, std::string& error) {
  std::string dir = directory;
  // Names are joined by plain concatenation: "lists" becomes "lists\", while an empty directory
  // stays empty, so that the names stay relative instead of pointing at the root.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  const inspect::PairReading reading = inspect::OpenPairToRead(dir, pair);
  const CatalogueValues& values = pair.catalogue.values;
  const std::string catalogue_name = ShownPath(dir + kCatalogueName);
  const std::string overlay_name = ShownPath(dir + OverlayFileName(values.IssueNumber));
  switch (reading) {
    case inspect::PairReading::kOpened:
      // The pair stays open here, and error is left untouched.
      return true;
    case inspect::PairReading::kNoCatalogue:
      error = catalogue_name + ": " + inspect::CatalogueProblem(pair.catalogue);
      break;
    case inspect::PairReading::kNoOverlay:
      error = overlay_name + ": missing, or held open by another program";
      break;
    case inspect::PairReading::kNoHeader:
      error = catalogue_name + ": header last block " + std::to_string(values.HeaderLast) +
              " is not one a header can have";
      break;
    case inspect::PairReading::kOtherIssue:
      error = overlay_name + ": its header does not carry the catalogue's issue " +
              IssueTextOf(values.IssueNumber) + " (lookups answer 302)";
      break;
    case inspect::PairReading::kTooManyEntries:
      error = overlay_name + ": " + std::to_string(pair.entries) +
              " index entries; korva reads lists of up to " +
              std::to_string(inspect::kMostIndexEntries);
      break;
  }
  return false;
}


}  // namespace tool
}  // namespace korva
