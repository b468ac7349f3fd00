// What the packer accepts in a list's label and callsigns, shared by the
// parser (which reports it at the line) and the packer (which checks lists
// made in memory too).
#ifndef KORVA_PACK_LIST_RULES_H_
#define KORVA_PACK_LIST_RULES_H_

#include <cstdint>
#include <string>

namespace korva {
namespace pack {

// "" when `label` can be written into the catalogue; else the reason.
// The catalogue holds the label in double quotes, so a quote cannot be
// part of it, and a line end inside it would add a line to every answer.
std::string LabelProblem(const std::string& label);

// "" when `char_base` is one the packer writes; else the reason.
std::string CharBaseProblem(std::int32_t char_base);

// `c` for messages: 'c' when printable, else "byte 0xNN".
std::string DescribeCharacter(unsigned char c);

// Upper-cases a to z: lookups upper-case the callsign asked for, so a key
// holding a lower-case letter could never be found.
std::string UpperCaseCallsign(const std::string& callsign);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_LIST_RULES_H_
