#include "data/index_entry.h"

#include <cstddef>

#include "data/field_packing.h"
#include "data/overlay_layout.h"

namespace korva {

void DecodeIndexEntry(const std::uint8_t (&bytes)[13], std::int32_t CharBase,
                      std::string& Key, std::string& Full,
                      std::int32_t& MarkerPos, std::string& Marker) {
  std::uint8_t values[kEntryCharacters];
  UnpackSixBitValues(bytes, 12, values);

  // The search decodes an entry per probe, so the sixteen characters are
  // made in place rather than appended one string operation at a time.
  char full[kEntryCharacters];
  std::int32_t marker_pos = 0;
  for (std::size_t k = 0; k < kEntryCharacters; ++k) {
    // The marker test uses the code before it is cut to a byte: with a
    // large CharBase a value may wrap onto "<" without being a marker.
    const std::int64_t code = std::int64_t{values[k]} + CharBase;
    full[k] = static_cast<char>(static_cast<std::uint8_t>(code & 0xFF));
    if (marker_pos == 0 && code >= kFirstMarker && code <= kLastMarker)
      marker_pos = static_cast<std::int32_t>(k) + 1;
  }
  Full.assign(full, sizeof full);
  Key.assign(full, marker_pos == 0 ? sizeof full
                                   : static_cast<std::size_t>(marker_pos - 1));
  MarkerPos = marker_pos;
  if (marker_pos == 0)
    Marker.clear();
  else
    Marker.assign(1, full[marker_pos - 1]);
}

void EncodeIndexEntry(const std::string& characters, std::int32_t CharBase,
                      std::uint8_t (&bytes)[13]) {
  std::uint8_t values[kEntryCharacters] = {};
  for (std::size_t k = 0; k < kEntryCharacters && k < characters.size(); ++k)
    values[k] = static_cast<std::uint8_t>(
        (static_cast<unsigned char>(characters[k]) - CharBase) & 63);
  PackSixBitValues(values, 12, bytes);
  bytes[12] = 0;
}

}  // namespace korva
