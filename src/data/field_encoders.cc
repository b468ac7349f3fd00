/*
 * The packers leave their output arrays as they were, and PackNumber returns an empty text.
 */
#include "data/field_packing.h"
namespace korva {
void PackText(const std::string&, std::uint8_t (&)[56]) {}
void PackSixBitValues(const std::uint8_t*, std::size_t, std::uint8_t*) {}
std::string PackNumber(std::int32_t, std::int32_t) { return ""; }
}  // namespace korva
