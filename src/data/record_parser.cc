#include "data/record_parser.h"
namespace korva {
void ReadEntryText(const std::string&, const std::string&, const std::int32_t&, std::string& Text) { Text.clear(); }
}  // namespace korva
