// SPDX-License-Identifier: MIT
#include "data/overlay_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

#include "format/field_packing.h"
#include "format/index_entry.h"
#include "format/number_notation.h"
#include "format/overlay_layout.h"
#include "platform/platform.h"

namespace korva {
namespace {

// The position (offset + 1) of header block i.
std::int64_t HeaderBlockPosition(const OpenedOverlay& overlay, std::int64_t i) {
  return kBlockSize * (i + overlay.HeaderBase) + 1;
}

// The header text is cut into fields as its blocks arrive: `open` holds
// the part of the current field that earlier blocks gave (usually nothing:
// few fields straddle two blocks), `next` the number of the field the next
// NUL ends. Text after the eighteenth NUL is not kept.
struct HeaderFields {
  std::string open;
  int next = 1;
};

bool AllFieldsRead(const HeaderFields& fields) {
  return fields.next > kHeaderFields;
}

// Element j becomes `length` bytes at `text`. A header read again usually
// holds what it held before, and comparing costs less than copying.
void SetField(std::string& field, const char* text, std::size_t length) {
  if (field.size() != length ||
      (length != 0 && std::memcmp(field.data(), text, length) != 0))
    field.assign(text, length);
}

// Cuts the 64 characters of header block `block` into fields: each NUL
// ends the open field, which goes to its element.
void CutHeaderBlock(const std::uint8_t (&block)[56], OpenedOverlay& overlay,
                    HeaderFields& fields) {
  char text[64];
  UnpackText(block, text);
  const char* from = text;
  const char* const end = text + sizeof text;
  while (!AllFieldsRead(fields)) {
    const char* nul = static_cast<const char*>(
        std::memchr(from, '\0', static_cast<std::size_t>(end - from)));
    if (nul == nullptr) break;
    std::string& field = overlay.Header[fields.next++];
    const std::size_t length = static_cast<std::size_t>(nul - from);
    if (fields.open.empty()) {
      SetField(field, from, length);
    } else {
      fields.open.append(from, length);
      field.swap(fields.open);
      fields.open.clear();
    }
    from = nul + 1;
  }
  if (!AllFieldsRead(fields))
    fields.open.append(from, static_cast<std::size_t>(end - from));
}

// The header being read, block by block, against the one read last: while
// every block so far is the same as the last read's, nothing is cut (the
// fields those blocks complete are the last read's); at the first block
// that differs, the blocks before it are cut from the kept bytes, which
// are theirs, and cutting goes on from there.
struct HeaderPass {
  HeaderFields fields;
  bool repeating = false;
  int blocks = 0;  // blocks read so far
};

void CutKeptBlocks(OpenedOverlay& overlay, const HeaderReading& kept,
                   HeaderPass& pass) {
  pass.repeating = false;
  pass.fields = HeaderFields();
  for (int b = 0; b < pass.blocks; ++b)
    CutHeaderBlock(kept.bytes[b], overlay, pass.fields);
}

// Takes the block just read into BlockBuf.
void TakeHeaderBlock(OpenedOverlay& overlay, const std::uint8_t (&block)[56],
                     HeaderReading& kept, HeaderPass& pass) {
  const int b = pass.blocks;
  if (pass.repeating && b < kept.blocks &&
      std::memcmp(kept.bytes[b], block, sizeof block) == 0) {
    pass.fields.next = kept.complete_after[b] + 1;
  } else {
    if (pass.repeating) CutKeptBlocks(overlay, kept, pass);
    CutHeaderBlock(block, overlay, pass.fields);
    if (b < kKeptHeaderBlocks) {
      std::memcpy(kept.bytes[b], block, sizeof block);
      kept.complete_after[b] = pass.fields.next - 1;
    }
  }
  ++pass.blocks;
}

// After the last block: the fields of a header the same as the last one are
// put in place from what that one completed; any other header becomes the
// one kept, when it is small enough.
void FinishHeader(OpenedOverlay& overlay, HeaderReading& kept, HeaderPass& pass) {
  if (pass.repeating && pass.blocks != kept.blocks) CutKeptBlocks(overlay, kept, pass);
  if (pass.repeating) {
    for (int j = 1; j <= kept.complete; ++j)
      SetField(overlay.Header[j], kept.fields[j].data(), kept.fields[j].size());
  } else {
    if (pass.blocks > kKeptHeaderBlocks) return;
    kept.blocks = pass.blocks;
    kept.complete = pass.fields.next - 1;
    for (int j = 1; j <= kept.complete; ++j) kept.fields[j] = overlay.Header[j];
  }
  kept.known = true;
}

}  // namespace

void AttachOverlayFile(OpenedOverlay& overlay, FileHandle file) {
  overlay.File = file;
  overlay.Bytes = nullptr;
  overlay.Size = Os().FileSize(file);
}

void AttachOverlayBytes(OpenedOverlay& overlay, const std::string& bytes) {
  overlay.File = kNoFile;
  overlay.Bytes = reinterpret_cast<const std::uint8_t*>(bytes.data());
  overlay.Size = static_cast<std::int64_t>(bytes.size());
}

// A view of an empty file has no bytes at all; a non-null pointer still
// marks the overlay as one read from memory, holding nothing.
void AttachOverlayView(OpenedOverlay& overlay, const MappedView& view) {
  static const std::uint8_t kNothing = 0;
  overlay.File = kNoFile;
  overlay.Bytes = view.bytes ? view.bytes : &kNothing;
  overlay.Size = view.bytes ? view.size : 0;
}

void CloseOverlay(OpenedOverlay& overlay) {
  Os().Close(overlay.File);
  overlay.File = kNoFile;
  overlay.Bytes = nullptr;
}

void TakeCatalogueRegions(const CatalogueValues& values, OpenedOverlay& overlay) {
  overlay.EntryCount = values.EntryCount;
  overlay.TextBase = values.TextBase;
  overlay.ShortBase = values.ShortBase;
  overlay.HeaderBase = values.HeaderBase;
}

void ReadOverlayBytesAt(const OpenedOverlay& overlay, std::int64_t position,
                        void* buffer, std::size_t count) {
  if (position < 1) return;
  const std::int64_t offset = position - 1;
  const std::int64_t size = overlay.Size;
  const std::size_t held =
      offset >= size ? 0
                     : static_cast<std::size_t>(std::min<std::int64_t>(
                           static_cast<std::int64_t>(count), size - offset));
  char* out = static_cast<char*>(buffer);
  if (held > 0) std::memcpy(out, overlay.Bytes + offset, held);
  if (held < count) std::memset(out + held, 0, count - held);
}

// The header is blocks 0 to HeaderLast from block HeaderBase on, joined and
// cut at NULs (as each block arrives: nothing is joined but the pieces of a
// field that straddles blocks). The catalogue's values are not to be trusted, so the loop
// stops as soon as further blocks can no longer change a field, leaving
// the fields and BlockBuf as reading every block would:
//  - a block lying wholly past the end reads as 64 NULs, as would every
//    later one, and 64 NULs close any fields still open;
//  - once 18 NULs are in, the fields are settled; only BlockBuf still
//    depends on the rest, and it ends holding the last block, so that one
//    is read directly;
//  - blocks before the start of the file read nothing and re-append the
//    unchanged BlockBuf: after 18 such repeats either 18 NULs are in or the
//    repeats only lengthen one field, so the run is cut there and reading
//    goes on at the first block inside the file.
// A HeaderLast below 0 reads nothing, as -1 does.
//
// A header read the same as the last one (the same blocks at the same
// places, holding the same bytes) completes the same fields with the same
// texts, so it is not cut again: see HeaderPass.
void ReadOverlayHeader(OpenedOverlay& overlay, ReadBuffers& buffers,
                       std::int32_t HeaderLast) {
  HeaderReading first;
  ReadOverlayHeader(overlay, buffers, HeaderLast, first);
}

void ReadOverlayHeader(OpenedOverlay& overlay, ReadBuffers& buffers,
                       std::int32_t HeaderLast, HeaderReading& kept) {
  const std::int64_t last = HeaderLast;
  std::uint8_t (&block)[56] = buffers.BlockBuf;
  HeaderPass pass;
  pass.repeating = kept.known && kept.base == overlay.HeaderBase &&
                   kept.last == last && kept.size == overlay.Size;
  // Until this read is through, nothing is known of it: running out of
  // memory half way leaves no record of a header that was not cut whole.
  kept.known = false;
  kept.base = overlay.HeaderBase;
  kept.last = last;
  kept.size = overlay.Size;
  int repeats_before_start = 0;
  for (std::int64_t i = 0; i <= last;) {
    const std::int64_t position = HeaderBlockPosition(overlay, i);
    ReadOverlayAt(overlay, position, block, sizeof block);
    TakeHeaderBlock(overlay, block, kept, pass);
    if (i == last) break;
    if (position - 1 >= overlay.Size) break;
    if (AllFieldsRead(pass.fields)) {
      ReadOverlayAt(overlay, HeaderBlockPosition(overlay, last), block,
                    sizeof block);
      break;
    }
    if (position < 1 && ++repeats_before_start >= kHeaderFields) {
      // Block -HeaderBase is the first at position 1 or later.
      i = std::max<std::int64_t>(i + 1, -std::int64_t{overlay.HeaderBase});
      continue;
    }
    ++i;
  }
  FinishHeader(overlay, kept, pass);
}

void ReadIndexEntry(const OpenedOverlay& overlay, ReadBuffers& buffers,
                    std::int32_t EntryNo, std::string& Key, std::string& Full,
                    std::int32_t& MarkerPos, std::string& Marker) {
  ReadIndexEntryBytes(overlay, buffers, EntryNo);
  DecodeIndexEntry(buffers.EntryBuf, overlay.CharBase, Key, Full, MarkerPos,
                   Marker);
}

std::int32_t ReadIndexEntryCharacters(const OpenedOverlay& overlay,
                                      ReadBuffers& buffers, std::int32_t EntryNo,
                                      char (&full)[16]) {
  ReadIndexEntryBytes(overlay, buffers, EntryNo);
  return DecodeEntryCharacters(buffers.EntryBuf, overlay.CharBase, full);
}

// The marker is one character; a marker equal to the one held is not
// assigned again.
void TakeLastMarker(ReadBuffers& buffers, const char (&full)[16],
                    std::int32_t MarkerPos) {
  std::string& marker = buffers.LastMarker;
  if (MarkerPos == 0) {
    marker.clear();
  } else if (marker.size() != 1 || marker[0] != full[MarkerPos - 1]) {
    marker.assign(1, full[MarkerPos - 1]);
  }
}

std::int32_t CharBaseOf(const std::string& field) {
  const std::size_t start = field.find_first_not_of(" \t\n");
  std::int32_t value = 0;
  if (start != std::string::npos)
    ReadNumber(std::string_view(field).substr(start), value);
  return value;
}

std::string MarkerOf(std::int32_t code) {
  if (code < kFirstMarker || code > kLastMarker) return "";
  return std::string(1, static_cast<char>(code));
}

}  // namespace korva
