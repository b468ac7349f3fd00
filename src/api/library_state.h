// The library-wide state: what the library knows between calls.
//
// One instance lives for as long as the library is loaded in a process.
// Every number starts at 0, every text empty, every buffer zero bytes, and
// the overlay header is not yet created. Nothing is reset between calls:
// each value keeps what the last call that reached it put there, and a call
// that stops early leaves the values it did not reach as they were.
//
// The exports take turns on the state (see exports.cc); the routines below
// the boundary work on it as plain procedures and take no lock.
#ifndef KORVA_API_LIBRARY_STATE_H_
#define KORVA_API_LIBRARY_STATE_H_

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace korva {

struct LibraryState {
  // The data directory: empty, or a directory text ending in a backslash
  // when set by KvSetPath. Filled by the first lookup when empty.
  std::string DatabaseDir;

  // Catalogue values 4 to 7, stored by every successful ReadCatalogue.
  std::int32_t EntryCount = 0;
  std::int32_t TextBase = 0;
  std::int32_t ShortBase = 0;
  std::int32_t HeaderBase = 0;

  // The issue number of the last lookup that got past the catalogue, in
  // decimal.
  std::string IssueText;

  // The trimmed, upper-cased callsign of the current lookup.
  std::string QueryCall;

  // Added to every 6-bit value of the overlay to form a character code;
  // taken from header field 15.
  std::int32_t CharBase = 0;

  // The marker of the index entry read last ("" when it had none).
  std::string LastMarker;

  // Header fields 1 to 18 in elements 1 to 18; element 0 is never used.
  // Created (all empty) by the first lookup, never cleared afterwards.
  bool OverlayHeaderCreated = false;
  std::string OverlayHeader[19];

  // The record buffers: the index entry, header or text block, and short
  // block read last. They keep their bytes from one read to the next.
  std::uint8_t EntryBuf[13] = {};
  std::uint8_t BlockBuf[56] = {};
  std::uint8_t ShortBuf[9] = {};

  // The overlay while a lookup holds it open; kNoFile otherwise.
  FileHandle Overlay = kNoFile;
  // Its size, taken when it was opened, so that work on a hostile file can
  // be bounded by what the file holds.
  std::int64_t OverlaySize = 0;
};

// The one instance.
extern LibraryState Library;

// Puts the state back to its values at load time. The loader's fresh copy
// already has them; tests use this to start from a newly loaded library.
void ResetLibraryState();

}  // namespace korva

#endif  // KORVA_API_LIBRARY_STATE_H_
