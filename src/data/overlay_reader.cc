#include "data/overlay_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

#include "data/field_packing.h"
#include "data/index_entry.h"
#include "data/number_notation.h"
#include "data/overlay_layout.h"
#include "platform/platform.h"

namespace korva {
namespace {

// 1-based position of header block i.
std::int64_t HeaderBlockPosition(const OverlayReader& overlay, std::int64_t i) {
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
  if (field.size() != length || std::memcmp(field.data(), text, length) != 0)
    field.assign(text, length);
}

// Reads header block i into BlockBuf and cuts its 64 characters into
// fields: each NUL ends the open field, which goes to its element.
void ReadHeaderBlock(OverlayReader& overlay, std::int64_t i,
                     HeaderFields& fields) {
  ReadOverlayAt(overlay, HeaderBlockPosition(overlay, i), overlay.BlockBuf,
                sizeof overlay.BlockBuf);
  char text[64];
  UnpackText(overlay.BlockBuf, text);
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

// Every read into EntryBuf replaces the entry the search found.
void ReadIndexEntryBytes(OverlayReader& overlay, std::int32_t EntryNo) {
  ReadOverlayAt(overlay, kEntrySize * EntryNo + 1, overlay.EntryBuf,
                sizeof overlay.EntryBuf);
  overlay.FoundInEntryBuf = 0;
}

}  // namespace

void AttachOverlayFile(OverlayReader& overlay, FileHandle file) {
  overlay.File = file;
  overlay.Bytes = nullptr;
  overlay.Size = Os().FileSize(file);
  overlay.FoundInEntryBuf = 0;
}

void AttachOverlayBytes(OverlayReader& overlay, const std::string& bytes) {
  overlay.File = kNoFile;
  overlay.Bytes = reinterpret_cast<const std::uint8_t*>(bytes.data());
  overlay.Size = static_cast<std::int64_t>(bytes.size());
  overlay.FoundInEntryBuf = 0;
}

// A view of an empty file has no bytes at all; a non-null pointer still
// marks the overlay as one read from memory, holding nothing.
void AttachOverlayView(OverlayReader& overlay, const MappedView& view) {
  static const std::uint8_t kNothing = 0;
  overlay.File = kNoFile;
  overlay.Bytes = view.bytes ? view.bytes : &kNothing;
  overlay.Size = view.bytes ? view.size : 0;
  overlay.FoundInEntryBuf = 0;
}

void CloseOverlay(OverlayReader& overlay) {
  Os().Close(overlay.File);
  overlay.File = kNoFile;
  overlay.Bytes = nullptr;
  overlay.FoundInEntryBuf = 0;
}

void TakeCatalogueRegions(const CatalogueValues& values, OverlayReader& overlay) {
  overlay.EntryCount = values.EntryCount;
  overlay.TextBase = values.TextBase;
  overlay.ShortBase = values.ShortBase;
  overlay.HeaderBase = values.HeaderBase;
}

void ReadOverlayAt(const OverlayReader& overlay, std::int64_t position,
                   void* buffer, std::size_t count) {
  if (overlay.Bytes == nullptr) {
    Os().ReadAt(overlay.File, position, buffer, count);
    return;
  }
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
void ReadOverlayHeader(OverlayReader& overlay, std::int32_t HeaderLast) {
  const std::int64_t last = HeaderLast;
  HeaderFields fields;
  int repeats_before_start = 0;
  for (std::int64_t i = 0; i <= last;) {
    const std::int64_t position = HeaderBlockPosition(overlay, i);
    ReadHeaderBlock(overlay, i, fields);
    if (i == last) break;
    if (position - 1 >= overlay.Size) break;
    if (AllFieldsRead(fields)) {
      ReadOverlayAt(overlay, HeaderBlockPosition(overlay, last),
                    overlay.BlockBuf, sizeof overlay.BlockBuf);
      break;
    }
    if (position < 1 && ++repeats_before_start >= kHeaderFields) {
      // Block -HeaderBase is the first at position 1 or later.
      i = std::max<std::int64_t>(i + 1, -std::int64_t{overlay.HeaderBase});
      continue;
    }
    ++i;
  }
}

void ReadIndexEntry(OverlayReader& overlay, std::int32_t EntryNo,
                    std::string& Key, std::string& Full,
                    std::int32_t& MarkerPos, std::string& Marker) {
  ReadIndexEntryBytes(overlay, EntryNo);
  DecodeIndexEntry(overlay.EntryBuf, overlay.CharBase, Key, Full, MarkerPos,
                   Marker);
}

void CompareWithIndexEntry(OverlayReader& overlay, std::int32_t EntryNo,
                           const std::string& Call, int& Order) {
  ReadIndexEntryBytes(overlay, EntryNo);
  Order = CompareWithEntryKey(overlay.EntryBuf, overlay.CharBase, Call);
}

std::int32_t CharBaseOf(const std::string& field) {
  const std::size_t start = field.find_first_not_of(" \t\n");
  std::int32_t value = 0;
  if (start != std::string::npos)
    ReadNumber(std::string_view(field).substr(start), value);
  return value;
}

std::string MarkerOf(std::int32_t code) {
  static_assert('<' == kFirstMarker && '@' == kLastMarker, "marker codes");
  if (code < kFirstMarker || code > kLastMarker) return "";
  return std::string(1, static_cast<char>(code));
}

}  // namespace korva
