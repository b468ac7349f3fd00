// SPDX-License-Identifier: MIT
#include "examine/pair_stamp.h"

#include <vector>

#include "data/catalogue.h"
#include "location/path_setting.h"
#include "examine/bounded_catalogue.h"

namespace korva {
namespace inspect {
namespace {

// The directory as the library keeps it, with "/" between names, which
// both systems accept.
std::string StampDirectory(const std::string& directory) {
  std::string dir = DatabaseDirOf(directory);
  for (char& c : dir)
    if (c == '\\') c = '/';
  return dir;
}

bool SameLetters(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The file's stamp; a name missing in its own letter case is looked for in
// another, as the library finds it. Size -1 when there is none.
FileStamp StampOfName(const std::string& dir, const std::string& name) {
  FileStamp stamp;
  if (Files().StampOfFile(dir + name, stamp)) return stamp;
  std::vector<std::string> names;
  if (!Files().ListFiles(dir, names)) return FileStamp();
  for (const std::string& other : names)
    if (other != name && SameLetters(other, name) && Files().StampOfFile(dir + other, stamp))
      return stamp;
  return FileStamp();
}

}  // namespace

PairStamp StampOfPair(const std::string& directory, const PairStamp& known) {
  const std::string dir = StampDirectory(directory);
  PairStamp stamp;
  stamp.catalogue = StampOfName(dir, kCatalogueName);
  stamp.overlay_name = known.overlay_name;
  // A catalogue replaced between its stamp and its read is read again, so
  // that the name belongs to the stamp.
  for (int tries = 0; !(stamp.catalogue == known.catalogue) && tries < 8; ++tries) {
    CatalogueFile catalogue;
    ReadCatalogueBounded(dir + kCatalogueName, catalogue);
    stamp.overlay_name = catalogue.status == CatalogueRead::kRead
                             ? OverlayFileName(catalogue.values.IssueNumber)
                             : std::string();
    const FileStamp again = StampOfName(dir, kCatalogueName);
    if (again == stamp.catalogue) break;
    stamp.catalogue = again;
  }
  if (!stamp.overlay_name.empty()) stamp.overlay = StampOfName(dir, stamp.overlay_name);
  return stamp;
}

}  // namespace inspect
}  // namespace korva
