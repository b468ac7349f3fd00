// SPDX-License-Identifier: MIT
#include "pack/packer.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>

#include "pack/list_rules.h"
#include "pack/route_table.h"

namespace korva {
namespace pack {

namespace {

// Publishes what was packed into `directory`.
bool PublishPacked(PackedFiles& packed, const std::string& directory,
                   std::vector<std::string>& errors, PackedFiles* files,
                   const PublishOptions* publish, PublishResult* published) {
  std::string error;
  const PublishOptions defaults;
  PublishResult result =
      PublishDataFiles(packed, directory, publish ? *publish : defaults, error);
  if (published) *published = result;
  if (result == PublishResult::kFailed) {
    errors.push_back(error);
    return false;
  }
  if (files) *files = std::move(packed);
  return result != PublishResult::kStopped;
}

}  // namespace

bool PackRouteList(const RouteList& list, const std::string& source,
                   const std::string& directory, std::vector<std::string>& errors,
                   PackedFiles* files, const PackProgress* progress,
                   const PublishOptions* publish, PublishResult* published) {
  PackedFiles packed;
  if (!BuildDataFiles(list, source, packed, errors, progress)) return false;
  return PublishPacked(packed, directory, errors, files, publish, published);
}

namespace {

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

namespace {

// Packs the parsed `list` (`parsed` tells whether the parser accepted it),
// or checks the routes of a refused one so that every problem is reported.
bool PackParsedList(RouteTable& list, bool parsed, std::size_t errors_before,
                    const std::string& source, const std::string& directory,
                    std::vector<std::string>& errors, PackedFiles* files,
                    const PackProgress* progress, const PublishOptions* publish,
                    PublishResult* published, std::vector<std::string>* warnings) {
  if (warnings) warnings->insert(warnings->end(), list.warnings.begin(), list.warnings.end());
  bool packed = false;
  if (parsed) {
    PackedFiles built;
    packed = BuildDataFiles(std::move(list), source, built, errors, progress) &&
             PublishPacked(built, directory, errors, files, publish, published);
  } else
    CheckRoutesOfRefusedList(list, source, errors);
  SortByLine(errors, errors_before, source);
  return packed;
}

}  // namespace

bool PackRouteListText(const std::string& text, const std::string& source,
                       const std::string& directory, std::vector<std::string>& errors,
                       PackedFiles* files, const PackProgress* progress,
                       const PublishOptions* publish, PublishResult* published,
                       std::vector<std::string>* warnings) {
  return PackRouteListText(std::string(text), source, directory, errors, files, progress,
                           publish, published, warnings);
}

bool PackRouteListText(std::string&& text, const std::string& source,
                       const std::string& directory, std::vector<std::string>& errors,
                       PackedFiles* files, const PackProgress* progress,
                       const PublishOptions* publish, PublishResult* published,
                       std::vector<std::string>* warnings) {
  // The table keeps the text, and the routes point into it.
  RouteTable list;
  const std::size_t errors_before = errors.size();
  const bool parsed = ParseRouteTable(std::move(text), source, list, errors);
  return PackParsedList(list, parsed, errors_before, source, directory, errors, files,
                        progress, publish, published, warnings);
}

}  // namespace pack
}  // namespace korva
