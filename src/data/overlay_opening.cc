// SPDX-License-Identifier: MIT
#include "data/overlay_opening.h"

#include <charconv>
#include <cstring>

#include "format/header_fields.h"

namespace korva {
namespace {

// Whether `field` is the issue number in decimal, compared without making
// a text: a lookup allocates nothing once a few have been made.
bool IsIssueText(const std::string& field, std::int32_t issue_number) {
  char digits[12];
  const std::to_chars_result done =
      std::to_chars(digits, digits + sizeof digits, issue_number);
  const std::size_t length = static_cast<std::size_t>(done.ptr - digits);
  return field.size() == length && std::memcmp(field.data(), digits, length) == 0;
}

void Attach(const OverlaySource& source, OpenedOverlay& overlay) {
  overlay.File = source.File;
  overlay.Bytes = source.Bytes;
  overlay.Size = source.Size;
}

}  // namespace

OverlaySource FileSource(FileHandle file) {
  OverlaySource source;
  source.File = file;
  source.Size = Os().FileSize(file);
  return source;
}

OverlaySource BytesSource(const std::string& bytes) {
  OverlaySource source;
  source.Bytes = reinterpret_cast<const std::uint8_t*>(bytes.data());
  source.Size = static_cast<std::int64_t>(bytes.size());
  return source;
}

// A view of an empty file has no bytes at all; a non-null pointer still
// marks the overlay as one read from memory, holding nothing.
OverlaySource ViewSource(const MappedView& view) {
  static const std::uint8_t kNothing = 0;
  OverlaySource source;
  source.Bytes = view.bytes ? view.bytes : &kNothing;
  source.Size = view.bytes ? view.size : 0;
  return source;
}

OverlayOpening OpenOverlayOfPair(const CatalogueValues& values,
                                 const OverlaySource& source,
                                 OpenedOverlay& overlay, ReadBuffers& buffers,
                                 HeaderReading* kept) {
  Attach(source, overlay);
  buffers.FoundInEntryBuf = 0;
  TakeCatalogueRegions(values, overlay);
  if (source.File == kNoFile && source.Bytes == nullptr)
    return OverlayOpening::kNoOverlay;
  if (kept != nullptr)
    ReadOverlayHeader(overlay, buffers, values.HeaderLast, *kept);
  else
    ReadOverlayHeader(overlay, buffers, values.HeaderLast);
  if (!IsIssueText(overlay.Header[kHeaderIssueField], values.IssueNumber))
    return OverlayOpening::kOtherIssue;
  overlay.CharBase = CharBaseOf(overlay.Header[kHeaderCharBaseField]);
  return OverlayOpening::kOpened;
}

}  // namespace korva
