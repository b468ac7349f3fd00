// SPDX-License-Identifier: MIT
// The library-wide state: what the library knows between calls.
//
// The library holds one instance for as long as it is loaded in a process
// (api/library_instance.h) and hands it to the routines below the exports.
// Every number starts at 0, every text empty, every buffer zero bytes, and
// the overlay header is not yet created. Nothing is reset between calls:
// each value keeps what the last call that reached it put there, and a call
// that stops early leaves the values it did not reach as they were.
//
// The exports take turns on the state; the routines below the boundary work
// on it as plain procedures and take no lock.
#ifndef KORVA_DATA_LIBRARY_STATE_H_
#define KORVA_DATA_LIBRARY_STATE_H_

#include <string>

#include "data/overlay_reader.h"

namespace korva {

struct LibraryState {
  // The data directory: empty, or a directory text ending in a backslash
  // when set by KvSetPath. Filled by the first lookup when empty.
  std::string DatabaseDir;

  // The issue number of the last lookup that got past the catalogue, in
  // decimal.
  std::string IssueText;

  // The trimmed, upper-cased callsign of the current lookup.
  std::string QueryCall;

  // The overlay header is created (all fields empty) by the first lookup,
  // never cleared afterwards.
  bool OverlayHeaderCreated = false;

  // The overlay of the current lookup, opened again by every lookup that
  // gets past the catalogue, with the catalogue's values, the header
  // fields and the character base, all kept from one lookup to the next:
  // a header shorter than the last one leaves the last one's later fields.
  OpenedOverlay Overlay;

  // The record buffers, kept from one lookup to the next: what a read that
  // reads nothing leaves in them can show in the next lookup's answer.
  ReadBuffers Buffers;

  // What the last lookups read, so that reading the same catalogue and
  // header again costs a comparison: the catalogue piece parsed last and
  // its values, and the header read last.
  CatalogueReading LastCatalogue;
  HeaderReading LastHeader;

  // Room the lookups reuse, so that one lookup allocates nothing once a
  // few have been made: the overlay's file name and the answer text before
  // it goes to the host's buffer. What they hold between calls means
  // nothing.
  std::string OverlayName;
  std::string AnswerText;
};

}  // namespace korva

#endif  // KORVA_DATA_LIBRARY_STATE_H_
