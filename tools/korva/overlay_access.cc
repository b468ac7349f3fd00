#include "tools/korva/overlay_access.h"

#include "api/library_state.h"
#include "platform/platform.h"

namespace korva {
namespace tool {

std::int64_t OpenOverlayForReaders(const std::string& dir,
                                   const CatalogueValues& values) {
  Library.Overlay =
      Os().OpenExistingExclusive(dir + OverlayFileName(values.IssueNumber));
  if (Library.Overlay == kNoFile) return -1;
  Library.OverlaySize = Os().FileSize(Library.Overlay);
  Library.EntryCount = values.EntryCount;
  Library.TextBase = values.TextBase;
  Library.ShortBase = values.ShortBase;
  Library.HeaderBase = values.HeaderBase;
  Library.OverlayHeaderCreated = true;
  return Library.OverlaySize;
}

void CloseOverlayForReaders() {
  Os().Close(Library.Overlay);
  Library.Overlay = kNoFile;
}

}  // namespace tool
}  // namespace korva
