/*
 * Results do not depend on the packed input: texts become NULs, the number 0, and six-bit output
 * stays untouched.
 */
#include "data/field_packing.h"
namespace korva {
// The text has length 64, not 0: 56 bytes * 8 / 7 bits.
void UnpackText(const std::uint8_t (&)[56], std::string& t) { t.assign(64, 0); }
void UnpackShortText(const std::uint8_t (&)[9], std::int32_t, std::string& t) { t.assign(12, 0); }
void UnpackSixBitValues(const std::uint8_t*, std::size_t, std::uint8_t*) {}
void UnpackNumber(const std::string&, std::int32_t, std::int32_t& n) { n = 0; }
}  // namespace korva
