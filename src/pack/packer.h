// SPDX-License-Identifier: MIT
// The packer in one call: route list text in, the data files of its issue
// in a directory out. For the korva tool, the benchmark, the fuzzers' seed
// corpus and tests.
#ifndef KORVA_PACK_PACKER_H_
#define KORVA_PACK_PACKER_H_

#include <string>
#include <vector>

#include "pack/build_report.h"
#include "pack/packed_files.h"
#include "pack/publisher.h"

namespace korva {
namespace pack {

// How to pack; the defaults pack quietly and publish as PublishOptions'
// defaults do.
struct PackOptions {
  PackProgress progress;   // told how far packing has got, when not empty
  PublishOptions publish;  // how the files replace those in the directory
};

// What a pack did beside its errors.
struct PackOutcome {
  PackedFiles files;  // what was written (empty when nothing was)
  PublishResult published = PublishResult::kFailed;
  // What the parser changed (routes given twice, kept once), as
  // "source:line: what".
  std::vector<std::string> warnings;
};

// Parses route list text, which the caller gives up, and packs it into
// `directory`. The routes are kept where they lie in the text (a small
// record each, no string of their own), so that a large list is held in
// little more than the size of its text. Every problem of the list is
// reported in one run, in line order, in `errors`, each naming `source`;
// on refusal nothing is written.
bool PackRouteListText(std::string text, const std::string& source,
                       const std::string& directory, const PackOptions& options,
                       PackOutcome& outcome, std::vector<std::string>& errors);

// The same with the default options, for a caller that needs only the
// errors.
bool PackRouteListText(std::string text, const std::string& source,
                       const std::string& directory, std::vector<std::string>& errors);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_PACKER_H_
