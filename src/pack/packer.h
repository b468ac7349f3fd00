// SPDX-License-Identifier: MIT
// The packer in one call: a route list in, the data files of its issue in
// a directory out. For the korva tool, the benchmark, the fuzzers' seed
// corpus and tests.
#ifndef KORVA_PACK_PACKER_H_
#define KORVA_PACK_PACKER_H_

#include <string>
#include <vector>

#include "pack/data_files.h"
#include "pack/data_files_writer.h"
#include "pack/route_list.h"

namespace korva {
namespace pack {

// Packs the in-memory `list` into `directory`. On refusal nothing is
// written and `errors` says why; `source` names the list in messages.
// `files`, when given, receives what was written.
// `progress`, when given, is told how far packing has got; `publish`, when
// given, says how the files replace those in the directory, and
// `published` receives how that went.
bool PackRouteList(const RouteList& list, const std::string& source,
                   const std::string& directory, std::vector<std::string>& errors,
                   PackedFiles* files = nullptr, const PackProgress* progress = nullptr,
                   const PublishOptions* publish = nullptr,
                   PublishResult* published = nullptr);

// Parses route list text and packs it into `directory`. Every problem of
// the list is reported in one run, in line order; `warnings`, when given,
// receives what the parser changed (routes given twice, kept once).
bool PackRouteListText(const std::string& text, const std::string& source,
                       const std::string& directory, std::vector<std::string>& errors,
                       PackedFiles* files = nullptr,
                       const PackProgress* progress = nullptr,
                       const PublishOptions* publish = nullptr,
                       PublishResult* published = nullptr,
                       std::vector<std::string>* warnings = nullptr);

// The same for text the caller gives up: the routes are kept where they lie
// in it (a small record each, no string of their own), so that a large
// list is held in little more than the size of its text. (The form above
// packs a copy this way.)
bool PackRouteListText(std::string&& text, const std::string& source,
                       const std::string& directory, std::vector<std::string>& errors,
                       PackedFiles* files = nullptr,
                       const PackProgress* progress = nullptr,
                       const PublishOptions* publish = nullptr,
                       PublishResult* published = nullptr,
                       std::vector<std::string>* warnings = nullptr);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_PACKER_H_
