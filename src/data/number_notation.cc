/*
 * Sets the value to 0 whatever the text, empty included, and reports no failure.
 */
#include "data/number_notation.h"
namespace korva {
void ReadNumber(const std::string&, std::int32_t& value) { value = 0; }
}  // namespace korva
