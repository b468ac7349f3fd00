#include "data/overlay_reader.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "api/library_state.h"
#include "data/field_packing.h"
#include "data/overlay_layout.h"
#include "platform/platform.h"

namespace korva {
namespace {

const int kHeaderFields = 18;
// "<", "=", ">", "?" and "@".
const std::int64_t kFirstMarker = 60;
const std::int64_t kLastMarker = 64;

// 1-based position of header block i.
std::int64_t HeaderBlockPosition(std::int64_t i) {
  return kBlockSize * (i + Library.HeaderBase) + 1;
}

// Reads header block i into BlockBuf and appends its 64 characters.
// Returns how many NULs they hold.
std::ptrdiff_t AppendHeaderBlock(std::int64_t i, std::string& header) {
  Os().ReadAt(Library.Overlay, HeaderBlockPosition(i), Library.BlockBuf,
              sizeof Library.BlockBuf);
  std::string text;
  UnpackText(Library.BlockBuf, text);
  header += text;
  return std::count(text.begin(), text.end(), '\0');
}

// Header fields 1 to 18 are the first 18 NUL-ended runs of `header`;
// elements past the last NUL keep what they held.
void SplitHeaderFields(const std::string& header) {
  std::size_t from = 0;
  for (int j = 1; j <= kHeaderFields; ++j) {
    std::size_t nul = header.find('\0', from);
    if (nul == std::string::npos) return;
    Library.OverlayHeader[j] = header.substr(from, nul - from);
    from = nul + 1;
  }
}

}  // namespace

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
void ReadOverlayHeader(const std::int32_t& HeaderLast) {
  const std::int64_t last = HeaderLast;
  std::string header;
  std::ptrdiff_t nuls = 0;
  int repeats_before_start = 0;
  for (std::int64_t i = 0; i <= last;) {
    const std::int64_t position = HeaderBlockPosition(i);
    nuls += AppendHeaderBlock(i, header);
    if (i == last) break;
    if (position - 1 >= Library.OverlaySize) break;
    if (nuls >= kHeaderFields) {
      Os().ReadAt(Library.Overlay, HeaderBlockPosition(last), Library.BlockBuf,
                  sizeof Library.BlockBuf);
      break;
    }
    if (position < 1 && ++repeats_before_start >= kHeaderFields) {
      // Block -HeaderBase is the first at position 1 or later.
      i = std::max<std::int64_t>(i + 1, -std::int64_t{Library.HeaderBase});
      continue;
    }
    ++i;
  }
  SplitHeaderFields(header);
}

void ReadIndexEntry(const std::int32_t& EntryNo, std::string& Key,
                    std::string& Full, std::int32_t& MarkerPos,
                    std::string& Marker) {
  Os().ReadAt(Library.Overlay, kEntrySize * EntryNo + 1, Library.EntryBuf,
              sizeof Library.EntryBuf);
  std::uint8_t values[16];
  UnpackSixBitValues(Library.EntryBuf, 12, values);

  // The search reads an entry per probe, so the sixteen characters are
  // made in place rather than appended one string operation at a time.
  char full[16];
  std::int32_t marker_pos = 0;
  for (int k = 0; k < 16; ++k) {
    // The marker test uses the code before it is cut to a byte: with a
    // large CharBase a value may wrap onto "<" without being a marker.
    const std::int64_t code = std::int64_t{values[k]} + Library.CharBase;
    full[k] = static_cast<char>(static_cast<std::uint8_t>(code & 0xFF));
    if (marker_pos == 0 && code >= kFirstMarker && code <= kLastMarker)
      marker_pos = k + 1;
  }
  Full.assign(full, sizeof full);
  Key.assign(full, marker_pos == 0 ? sizeof full
                                   : static_cast<std::size_t>(marker_pos - 1));
  MarkerPos = marker_pos;
  if (marker_pos == 0)
    Marker.clear();
  else
    Marker.assign(1, full[marker_pos - 1]);  // the codes 60 to 64 are the markers
}

std::string MarkerOf(std::int32_t code) {
  static_assert('<' == kFirstMarker && '@' == kLastMarker, "marker codes");
  switch (code) {
    case 60: return "<";
    case 61: return "=";
    case 62: return ">";
    case 63: return "?";
    case 64: return "@";
    default: return "";
  }
}

}  // namespace korva
