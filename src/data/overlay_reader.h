// The overlay file: header blocks, index entries and the record buffers.
//
// Positions are 1-based and computed in 64-bit arithmetic from the 32-bit
// catalogue values: header block i at 56 * (i + HeaderBase) + 1, index
// entry n at 13 * n + 1 (the first entry, 19, at 248).
#ifndef KORVA_DATA_OVERLAY_READER_H_
#define KORVA_DATA_OVERLAY_READER_H_

#include <cstdint>
#include <string>

namespace korva {

// Reads header blocks 0 to HeaderLast of the open overlay into
// OverlayHeader elements 1 to 18, each field ended by a NUL. Relies on
// Library.OverlaySize being the size of the open overlay: the reading stops
// once the blocks left could change neither a field nor BlockBuf's final
// bytes, so any catalogue values end promptly. HeaderLast below 0 reads
// nothing.
void ReadOverlayHeader(const std::int32_t& HeaderLast);

// Reads and decodes index entry EntryNo of the open overlay. Writes its
// marker into `Marker`; callers pass Library.LastMarker there.
void ReadIndexEntry(const std::int32_t& EntryNo, std::string& Key,
                    std::string& Full, std::int32_t& MarkerPos,
                    std::string& Marker);

// "<", "=", ">", "?" or "@" for 60 to 64; "" for any other code.
std::string MarkerOf(std::int32_t code);

}  // namespace korva

#endif  // KORVA_DATA_OVERLAY_READER_H_
