// SPDX-License-Identifier: MIT
// The overlay file: header blocks, index entries and the record buffers.
//
// Offsets count from 0 and are computed in 64-bit arithmetic from the
// 32-bit catalogue values: header block i at 56 * (i + HeaderBase), index
// entry n at 13 * n (the first entry, 19, at 247); docs/overlay-format.md
// has the whole layout. The reads take a `position`, the offset + 1, so
// that a position below 1 (before the file) reads nothing.
//
// An OpenedOverlay is what the readers read: the overlay's bytes, its
// size, the catalogue's region values, the header fields and the
// character base. It is filled once, when the overlay is opened
// (overlay_opening.h), and only read after that. What the reads leave
// behind, the record buffers, is a separate small value, ReadBuffers, that
// whoever looks up passes to the search and the composer beside it: the
// exports keep one in their state from lookup to lookup, a list of the
// handle interface starts every lookup from the buffers its open left.
#ifndef KORVA_DATA_OVERLAY_READER_H_
#define KORVA_DATA_OVERLAY_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/catalogue.h"
#include "format/header_fields.h"
#include "format/index_entry.h"
#include "format/overlay_layout.h"
#include "platform/platform.h"

namespace korva {

// What the last header read saw, so that reading the same header again
// costs a comparison of its blocks instead of cutting them into fields:
// where it read (HeaderBase, HeaderLast and the overlay's size, which
// alone decide the blocks read but for what the blocks hold), the bytes of
// each block it read, in order, how many fields were complete after each,
// and the fields it completed. Kept for headers of at most kKeptHeaderBlocks
// blocks.
const int kKeptHeaderBlocks = 16;
struct HeaderReading {
  bool known = false;
  std::int64_t base = 0;
  std::int64_t last = 0;
  std::int64_t size = 0;
  int blocks = 0;
  std::uint8_t bytes[kKeptHeaderBlocks][56] = {};
  int complete_after[kKeptHeaderBlocks] = {};
  int complete = 0;  // fields 1 to `complete` were completed
  std::string fields[kHeaderFields + 1];
};

struct OpenedOverlay {
  // The open overlay; kNoFile when none is open.
  FileHandle File = kNoFile;
  // The overlay's bytes, when they are read from memory instead of a file:
  // the packer checks what it is about to write, and a list of the handle
  // interface reads the overlay it mapped. Size bytes long; not owned.
  const std::uint8_t* Bytes = nullptr;
  // Its size, taken when it was opened, so that work on a hostile file can
  // be bounded by what the file holds.
  std::int64_t Size = 0;

  // Catalogue values 4 to 7.
  std::int32_t EntryCount = 0;
  std::int32_t TextBase = 0;
  std::int32_t ShortBase = 0;
  std::int32_t HeaderBase = 0;

  // Added to every 6-bit value of the overlay to form a character code;
  // taken from header field 15.
  std::int32_t CharBase = 0;

  // Header fields 1 to 18 in elements 1 to 18; element 0 is never used.
  std::string Header[kHeaderFields + 1];
};

// The record buffers: the index entry, header or text block, and short
// block read last. They keep their bytes from one read to the next, and a
// read that reads nothing (a position before the file) leaves them as they
// were, so what they hold can show in an answer.
struct ReadBuffers {
  std::uint8_t EntryBuf[13] = {};
  std::uint8_t BlockBuf[56] = {};
  std::uint8_t ShortBuf[9] = {};

  // The marker of the index entry read last ("" when it had none).
  std::string LastMarker;

  // The entry FindIndexEntry found, while EntryBuf still holds it; 0 once
  // anything else is read into EntryBuf, the composer has taken it, or an
  // overlay is opened. Lets the composer start from the found entry without
  // reading it again.
  std::int32_t FoundInEntryBuf = 0;
};

// Takes `file` as the open overlay and its size from the file system.
void AttachOverlayFile(OpenedOverlay& overlay, FileHandle file);

// Takes `bytes` as the overlay, read in place; they must outlive the reads.
void AttachOverlayBytes(OpenedOverlay& overlay, const std::string& bytes);

// Takes the mapped overlay `view` as the overlay, read in place; the view
// must outlive the reads. Its file need not stay open.
void AttachOverlayView(OpenedOverlay& overlay, const MappedView& view);

// Closes the overlay's file, if any, and forgets the overlay.
void CloseOverlay(OpenedOverlay& overlay);

// Stores catalogue values 4 to 7 where the readers look for them.
void TakeCatalogueRegions(const CatalogueValues& values, OpenedOverlay& overlay);

// ReadOverlayAt for an overlay read from memory.
void ReadOverlayBytesAt(const OpenedOverlay& overlay, std::int64_t position,
                        void* buffer, std::size_t count);

// Reads `count` bytes at `position` (offset + 1) into `buffer`, as the platform's
// ReadAt does: bytes past the end arrive as 0x00, and with no overlay or a
// position below 1 the buffer keeps its earlier bytes. A lookup makes some
// twenty of these, so the file's case goes straight to the backend.
inline void ReadOverlayAt(const OpenedOverlay& overlay, std::int64_t position,
                          void* buffer, std::size_t count) {
  if (overlay.Bytes == nullptr)
    Os().ReadAt(overlay.File, position, buffer, count);
  else
    ReadOverlayBytesAt(overlay, position, buffer, count);
}

// Reads index entry EntryNo into EntryBuf; every read there replaces the
// entry the search found. Inline: the search makes one per probe.
inline void ReadIndexEntryBytes(const OpenedOverlay& overlay, ReadBuffers& buffers,
                                std::int32_t EntryNo) {
  ReadOverlayAt(overlay, kEntrySize * EntryNo + 1, buffers.EntryBuf,
                sizeof buffers.EntryBuf);
  buffers.FoundInEntryBuf = 0;
}

// Reads header blocks 0 to HeaderLast of the open overlay into Header
// elements 1 to 18, each field ended by a NUL, through BlockBuf. The
// reading stops once the blocks left could change neither a field nor
// BlockBuf's final bytes, so any catalogue values end promptly. HeaderLast
// below 0 reads nothing. `kept` is the header read last, compared and
// renewed (the exports keep one from lookup to lookup); the overload
// without it reads as a first read does. Part of opening the overlay.
void ReadOverlayHeader(OpenedOverlay& overlay, ReadBuffers& buffers,
                       std::int32_t HeaderLast, HeaderReading& kept);
void ReadOverlayHeader(OpenedOverlay& overlay, ReadBuffers& buffers,
                       std::int32_t HeaderLast);

// Reads and decodes index entry EntryNo of the open overlay. Writes its
// marker into `Marker`; callers pass buffers.LastMarker there.
void ReadIndexEntry(const OpenedOverlay& overlay, ReadBuffers& buffers,
                    std::int32_t EntryNo,
                    std::string& Key, std::string& Full,
                    std::int32_t& MarkerPos, std::string& Marker);

// Reads index entry EntryNo into EntryBuf, as ReadIndexEntry does, and
// decodes its sixteen characters into `full` (DecodeEntryCharacters);
// returns the marker's position and leaves LastMarker alone.
std::int32_t ReadIndexEntryCharacters(const OpenedOverlay& overlay,
                                      ReadBuffers& buffers, std::int32_t EntryNo,
                                      char (&full)[16]);

// LastMarker as ReadIndexEntry leaves it for an entry whose characters are
// `full` with the marker at `MarkerPos`.
void TakeLastMarker(ReadBuffers& buffers, const char (&full)[16],
                    std::int32_t MarkerPos);

// Reads index entry EntryNo into EntryBuf, as ReadIndexEntry does, and
// compares `Call` with its key in key order, decoding only as far as the
// first difference and building no text: `Order` is negative when Call
// sorts before the key, 0 when they are equal, positive when it sorts
// after. The search's probe.
// Inline: the search makes one per probe.
inline void CompareWithIndexEntry(const OpenedOverlay& overlay, ReadBuffers& buffers,
                                  std::int32_t EntryNo, const std::string& Call,
                                  int& Order) {
  ReadIndexEntryBytes(overlay, buffers, EntryNo);
  Order = CompareWithEntryKey(buffers.EntryBuf, overlay.CharBase, Call);
}

// The character base that header field 15 gives: the field as a number,
// after any leading blanks, TABs and LFs.
std::int32_t CharBaseOf(const std::string& field);

// "<", "=", ">", "?" or "@" for 60 to 64; "" for any other code.
std::string MarkerOf(std::int32_t code);

}  // namespace korva

#endif  // KORVA_DATA_OVERLAY_READER_H_
