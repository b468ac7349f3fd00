// SPDX-License-Identifier: MIT
// The overlay header's fields by name.
//
// The header text is a run of fields, each ended by a NUL; the first 18 are
// fields 1 to 18, kept in elements 1 to 18 of a 19-element array (element 0
// is never used). Readers interpret only the issue and the character base;
// the packer also fills the format name and its counts, which `korva check`
// and the pair agreement read back, and the time the list was made when it
// gives one. Fields 8 to 14 and 16 to 18 are empty in every overlay the
// packer writes and mean nothing to any reader.
#ifndef KORVA_FORMAT_HEADER_FIELDS_H_
#define KORVA_FORMAT_HEADER_FIELDS_H_

namespace korva {

// The header holds fields 1 to 18, each ended by a NUL.
const int kHeaderFields = 18;

// The packer's format name ("KORVA OVERLAY"); other writers' overlays may
// hold anything here.
const int kHeaderFormatField = 1;
// The issue text: the catalogue's issue number in decimal, no blanks. A
// lookup compares it byte for byte with the text made from the catalogue.
const int kHeaderIssueField = 2;
// The packer's count of index entries, in decimal (the catalogue's
// entry count of the same pack).
const int kHeaderEntryCountField = 3;
// The packer's count of routes, in decimal.
const int kHeaderRouteCountField = 4;
// The packer's counts of text blocks and short blocks, in decimal.
const int kHeaderTextBlockCountField = 5;
const int kHeaderShortBlockCountField = 6;
// When the list was made, "YYYY-MM-DD HH:MM:SS" in UTC
// (format/made_time.h), or empty when the list did not say. Lookups never
// show it; `korva info`, korva_info and `korva unpack` read it.
const int kHeaderMadeField = 7;
// The character base in decimal: the amount added to every 6-bit value.
const int kHeaderCharBaseField = 15;

}  // namespace korva

#endif  // KORVA_FORMAT_HEADER_FIELDS_H_
