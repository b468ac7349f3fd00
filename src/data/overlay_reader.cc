#include "data/overlay_reader.h"
namespace korva {
void ReadOverlayHeader(const std::int32_t&) {}
void ReadIndexEntry(const std::int32_t&, std::string&, std::string&, std::int32_t&, std::string&) {}
std::string MarkerOf(std::int32_t) { return ""; }
}  // namespace korva
