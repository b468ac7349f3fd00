// SPDX-License-Identifier: MIT
#include "examine/bounded_catalogue.h"

#include "platform/platform.h"

namespace korva {
namespace inspect {

// Reads a catalogue whole, but only after its size has passed the lower and upper limits, and
// turns each failure into a status that CatalogueProblem words for the user. A file that does not
// open keeps the reset record's kMissing.
void ReadCatalogueBounded(const std::string& name, CatalogueFile& file, std::int64_t limit) {
  file = CatalogueFile();
  FileHandle handle = Os().OpenExistingExclusive(name);
  if (handle == kNoFile) return;
  file.size = Os().FileSize(handle);
  if (file.size < kCatalogueMinSize) {
    file.status = CatalogueRead::kTooShort;
  } else if (file.size > limit) {
    file.status = CatalogueRead::kTooLarge;
  } else {
    // No more than the size taken at the open, should the file grow.
    std::string bytes;
    char chunk[4096];
    std::size_t got;
    // Whole chunks are appended, so the text can overshoot and is cut afterwards: with a size of
    // 5000, two full chunks give 8192 bytes, of which 5000 stay. A read that gives nothing ends
    // the loop early, so a shrunken file cannot hang it.
    while (bytes.size() < static_cast<std::size_t>(file.size) &&
           (got = Os().ReadNext(handle, chunk, sizeof chunk)) > 0)
      bytes.append(chunk, got);
    if (bytes.size() > static_cast<std::size_t>(file.size))
      bytes.resize(static_cast<std::size_t>(file.size));
    ParseCatalogueText(bytes, file.values);
    file.status = CatalogueRead::kRead;
  }
  Os().Close(handle);
}

std::string CatalogueProblem(const CatalogueFile& file) {
  switch (file.status) {
    case CatalogueRead::kRead:
      return "";
    case CatalogueRead::kMissing:
      return "missing, or cannot be opened (held open by another program?)";
    case CatalogueRead::kTooShort:
      return std::to_string(file.size) +
             " bytes; a usable catalogue is a regular file of at least 40 bytes "
             "(lookups answer 301)";
    case CatalogueRead::kTooLarge:
      return std::to_string(file.size) + " bytes; a catalogue is a line of a few dozen "
             "bytes, and korva reads none larger than " +
             std::to_string(kLargestCatalogue) + " bytes";
  }
  return "";
}

}  // namespace inspect
}  // namespace korva
