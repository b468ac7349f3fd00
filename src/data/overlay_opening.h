// SPDX-License-Identifier: MIT
// Opening the overlay of a data-file pair: the one rule every reader of a
// pair follows (the exports' lookup, a list of the handle interface, the
// packer's check of what it wrote, the unpacker's proof, `korva dump` and
// `korva check`).
//
// With the catalogue's values in hand and the overlay's bytes at hand (a
// file, bytes in memory or a mapped view), the overlay is attached, the
// catalogue's regions are taken, the header is read, and the pair belongs
// together when header field 2 is the catalogue's issue; only then is the
// character base taken from header field 15. The opened overlay is then
// only read; the reads' buffers are the caller's.
#ifndef KORVA_DATA_OVERLAY_OPENING_H_
#define KORVA_DATA_OVERLAY_OPENING_H_

#include <cstdint>
#include <string>

#include "data/catalogue.h"
#include "data/overlay_reader.h"
#include "platform/platform.h"

namespace korva {

// Where the overlay's bytes come from: an open file (kNoFile when none
// opened), or bytes read in place. Size is the file's or the bytes' size.
struct OverlaySource {
  FileHandle File = kNoFile;
  const std::uint8_t* Bytes = nullptr;
  std::int64_t Size = 0;
};

// A source reading the open `file`, its size from the file system.
OverlaySource FileSource(FileHandle file);

// A source reading `bytes` in place; they must outlive the reads.
OverlaySource BytesSource(const std::string& bytes);

// A source reading the mapped `view` in place; the view must outlive the
// reads, its file need not stay open.
OverlaySource ViewSource(const MappedView& view);

enum class OverlayOpening {
  kOpened,      // header read, field 2 the catalogue's issue, CharBase set
  kNoOverlay,   // the source has no file and no bytes: nothing read
  kOtherIssue,  // header read, but field 2 is not the catalogue's issue
                // (lookups answer 302); CharBase left as it was
};

// Attaches `source` to `overlay`, takes catalogue values 4 to 7 and reads
// header blocks 0 to values.HeaderLast through `buffers`; compares header
// field 2 with the issue and, when they agree, takes CharBase from header
// field 15. The header fields stay as read whatever the outcome, so that a
// caller may show them; fields the header does not reach keep what they
// held. `kept`, when given, is the header read last (the exports' cache).
OverlayOpening OpenOverlayOfPair(const CatalogueValues& values,
                                 const OverlaySource& source,
                                 OpenedOverlay& overlay, ReadBuffers& buffers,
                                 HeaderReading* kept = nullptr);

}  // namespace korva

#endif  // KORVA_DATA_OVERLAY_OPENING_H_
