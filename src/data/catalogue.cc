// SPDX-License-Identifier: MIT
#include "data/catalogue.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "data/overlay_reader.h"
#include "format/catalogue_grammar.h"
#include "platform/platform.h"

namespace korva {

namespace {

// The catalogue is read in pieces of this size, and only as far as the
// seven values reach: a usual catalogue is one piece, and a long file
// whose values end early costs no more.
const std::size_t kChunkSize = 512;

// An open catalogue read a piece at a time as the grammar asks for more.
struct CatalogueFile {
  FileHandle file = kNoFile;  // kNoFile once the file is exhausted
  int pieces_asked = 0;       // reads of the file so far
  char chunk[kChunkSize];
};

// Puts the next piece of the file into `bytes`; false at its end.
bool ReadNextPiece(void* context, CatalogueBytes& bytes) {
  CatalogueFile& src = *static_cast<CatalogueFile*>(context);
  if (src.file == kNoFile) return false;
  ++src.pieces_asked;
  std::size_t got = Os().ReadNext(src.file, src.chunk, sizeof src.chunk);
  bytes.at = src.chunk;
  bytes.end = src.chunk + got;
  if (got == 0) src.file = kNoFile;
  return got != 0;
}

// Opens the catalogue and tells whether it is usable; the caller guards
// the handle (kNoFile when the open failed).
FileHandle OpenCatalogue(const std::string& file_name, bool& usable) {
  FileHandle file = Os().OpenExistingExclusive(file_name);
  usable = file != kNoFile && Os().FileSize(file) >= kCatalogueMinSize;
  return file;
}

}  // namespace

bool CatalogueIsUsable(const std::string& file_name) {
  bool usable = false;
  FileHandle file = OpenCatalogue(file_name, usable);
  FileGuard guard(file);
  return usable;
}

void ReadCatalogueAt(const std::string& DatabaseDir, CatalogueReading& last,
                     bool& usable, CatalogueValues& values) {
  bool opened_usable = false;
  std::string& name = last.name;
  name.assign(DatabaseDir);
  name += kCatalogueName;
  FileHandle file = OpenCatalogue(name, opened_usable);
  // Out of memory on a huge label ends the reading by exception: the file
  // must not stay open (and locked) behind it, and nothing is stored.
  FileGuard guard(file);
  usable = false;
  if (!opened_usable) return;
  CatalogueFile src;
  src.file = file;
  CatalogueBytes bytes;
  bytes.refill = ReadNextPiece;
  bytes.context = &src;
  // Every parse starts by reading the first piece; it is read here so that
  // it can be compared with the one parsed last.
  ReadNextPiece(&src, bytes);
  const std::size_t length = static_cast<std::size_t>(bytes.end - bytes.at);
  const bool same = last.known && last.piece.size() == length &&
                    std::memcmp(last.piece.data(), bytes.at, length) == 0;
  if (same) {
    values = last.values;
  } else {
    CatalogueValues parsed;
    last.known = false;
    last.piece.assign(bytes.at, length);
    ReadCatalogueValues(bytes, parsed);
    // Values that needed more than the one piece are not kept (a long
    // label stays no longer than the lookup).
    if (src.pieces_asked == 1) {
      last.values = parsed;
      last.known = true;
    }
    values = std::move(parsed);
  }
  usable = true;
}

void ReadCatalogue(const std::string& DatabaseDir, CatalogueReading& last,
                   OpenedOverlay& overlay, bool& usable, std::int32_t& IssueNumber,
                   std::string& IssueLabel, std::int32_t& HeaderLast) {
  CatalogueValues values;
  ReadCatalogueAt(DatabaseDir, last, usable, values);
  if (!usable) return;
  IssueNumber = values.IssueNumber;
  IssueLabel = values.IssueLabel;
  HeaderLast = values.HeaderLast;
  TakeCatalogueRegions(values, overlay);
}

}  // namespace korva
