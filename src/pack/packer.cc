// SPDX-License-Identifier: MIT
#include "pack/packer.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>

#include "pack/list_rules.h"
#include "pack/overlay_builder.h"
#include "pack/route_table.h"

namespace korva {
namespace pack {

namespace {

// Publishes what was packed into `directory`.
bool PublishPacked(PackedFiles& packed, const std::string& directory,
                   const PublishOptions& publish, PackOutcome& outcome,
                   std::vector<std::string>& errors) {
  std::string error;
  outcome.published = PublishDataFiles(packed, directory, publish, error);
  if (outcome.published == PublishResult::kFailed) {
    errors.push_back(error);
    return false;
  }
  outcome.files = std::move(packed);
  return outcome.published != PublishResult::kStopped;
}

// The line of a message "source:LINE: reason"; messages about the whole
// list ("source: reason") sort after every line.
long LineOfMessage(const std::string& message, const std::string& source) {
  if (message.compare(0, source.size() + 1, source + ":") != 0) return LONG_MAX;
  std::size_t at = source.size() + 1;
  long line = 0;
  bool digits = false;
  for (; at < message.size() && message[at] >= '0' && message[at] <= '9'; ++at) {
    line = std::min(line * 10 + (message[at] - '0'), LONG_MAX / 20);
    digits = true;
  }
  return digits && at < message.size() && message[at] == ':' ? line : LONG_MAX;
}

void SortByLine(std::vector<std::string>& messages, std::size_t from,
                const std::string& source) {
  std::stable_sort(messages.begin() + static_cast<std::ptrdiff_t>(from), messages.end(),
                   [&](const std::string& a, const std::string& b) {
                     return LineOfMessage(a, source) < LineOfMessage(b, source);
                   });
}

// A list the parser refused is still checked route by route, so that one
// run reports every problem: its refused settings are replaced by ones the
// packer takes (their own errors are already reported).
void CheckRoutesOfRefusedList(RouteTable& list, const std::string& source,
                              std::vector<std::string>& errors) {
  if (list.issue < 0) list.issue = 0;
  if (!LabelProblem(list.label).empty()) list.label.clear();
  if (!CharBaseProblem(list.char_base).empty()) list.char_base = kDefaultCharBase;
  PackedFiles unused;
  BuildDataFiles(std::move(list), source, unused, errors);
}

}  // namespace

bool PackRouteListText(std::string text, const std::string& source,
                       const std::string& directory, const PackOptions& options,
                       PackOutcome& outcome, std::vector<std::string>& errors) {
  outcome = PackOutcome();
  // The table keeps the text, and the routes point into it.
  RouteTable list;
  const std::size_t errors_before = errors.size();
  const bool parsed = ParseRouteTable(std::move(text), source, list, errors);
  outcome.warnings = list.warnings;
  bool packed = false;
  if (parsed) {
    PackedFiles built;
    packed = BuildDataFiles(std::move(list), source, built, errors, options.progress) &&
             PublishPacked(built, directory, options.publish, outcome, errors);
  } else {
    CheckRoutesOfRefusedList(list, source, errors);
  }
  SortByLine(errors, errors_before, source);
  return packed;
}

bool PackRouteListText(std::string text, const std::string& source,
                       const std::string& directory, std::vector<std::string>& errors) {
  PackOutcome outcome;
  return PackRouteListText(std::move(text), source, directory, PackOptions(), outcome, errors);
}

}  // namespace pack
}  // namespace korva
