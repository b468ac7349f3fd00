#include "data/overlay_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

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

// Reads header block i into BlockBuf and appends its 64 characters.
// Returns how many NULs they hold.
std::ptrdiff_t AppendHeaderBlock(OverlayReader& overlay, std::int64_t i,
                                 std::string& header) {
  ReadOverlayAt(overlay, HeaderBlockPosition(overlay, i), overlay.BlockBuf,
                sizeof overlay.BlockBuf);
  std::string text;
  UnpackText(overlay.BlockBuf, text);
  header += text;
  return std::count(text.begin(), text.end(), '\0');
}

// Header fields 1 to 18 are the first 18 NUL-ended runs of `header`;
// elements past the last NUL keep what they held.
void SplitHeaderFields(const std::string& header, OverlayReader& overlay) {
  std::size_t from = 0;
  for (int j = 1; j <= kHeaderFields; ++j) {
    std::size_t nul = header.find('\0', from);
    if (nul == std::string::npos) return;
    overlay.Header[j] = header.substr(from, nul - from);
    from = nul + 1;
  }
}

}  // namespace

void AttachOverlayFile(OverlayReader& overlay, FileHandle file) {
  overlay.File = file;
  overlay.Bytes = nullptr;
  overlay.Size = Os().FileSize(file);
}

void AttachOverlayBytes(OverlayReader& overlay, const std::string& bytes) {
  overlay.File = kNoFile;
  overlay.Bytes = reinterpret_cast<const std::uint8_t*>(bytes.data());
  overlay.Size = static_cast<std::int64_t>(bytes.size());
}

// A view of an empty file has no bytes at all; a non-null pointer still
// marks the overlay as one read from memory, holding nothing.
void AttachOverlayView(OverlayReader& overlay, const MappedView& view) {
  static const std::uint8_t kNothing = 0;
  overlay.File = kNoFile;
  overlay.Bytes = view.bytes ? view.bytes : &kNothing;
  overlay.Size = view.bytes ? view.size : 0;
}

void CloseOverlay(OverlayReader& overlay) {
  Os().Close(overlay.File);
  overlay.File = kNoFile;
  overlay.Bytes = nullptr;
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
  std::memset(out + held, 0, count - held);
}

// The header is blocks 0 to HeaderLast from block HeaderBase on, joined and
// cut at NULs. The catalogue's values are not to be trusted, so the loop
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
  std::string header;
  std::ptrdiff_t nuls = 0;
  int repeats_before_start = 0;
  for (std::int64_t i = 0; i <= last;) {
    const std::int64_t position = HeaderBlockPosition(overlay, i);
    nuls += AppendHeaderBlock(overlay, i, header);
    if (i == last) break;
    if (position - 1 >= overlay.Size) break;
    if (nuls >= kHeaderFields) {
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
  SplitHeaderFields(header, overlay);
}

void ReadIndexEntry(OverlayReader& overlay, std::int32_t EntryNo,
                    std::string& Key, std::string& Full,
                    std::int32_t& MarkerPos, std::string& Marker) {
  ReadOverlayAt(overlay, kEntrySize * EntryNo + 1, overlay.EntryBuf,
                sizeof overlay.EntryBuf);
  DecodeIndexEntry(overlay.EntryBuf, overlay.CharBase, Key, Full, MarkerPos,
                   Marker);
}

std::int32_t CharBaseOf(const std::string& field) {
  const std::size_t start = field.find_first_not_of(" \t\n");
  std::int32_t value = 0;
  if (start != std::string::npos) ReadNumber(field.substr(start), value);
  return value;
}

std::string MarkerOf(std::int32_t code) {
  static_assert('<' == kFirstMarker && '@' == kLastMarker, "marker codes");
  if (code < kFirstMarker || code > kLastMarker) return "";
  return std::string(1, static_cast<char>(code));
}

}  // namespace korva
