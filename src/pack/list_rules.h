// SPDX-License-Identifier: MIT
// What the packer accepts in a list's label and callsigns, shared by the
// parser (which reports it at the line) and the packer (which checks lists
// made in memory too).
#ifndef KORVA_PACK_LIST_RULES_H_
#define KORVA_PACK_LIST_RULES_H_

#include <cstdint>
#include <cstddef>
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

// `text` for messages, in single quotes: bytes outside printable ASCII
// as \xNN (a NUL cannot cut the message short), and a long text cut
// after its first 60 characters, with its full length said.
std::string ShownText(const std::string& text);

// For the first byte of `text` outside printable ASCII, at `at`: which
// character it is (a UTF-8 sequence, or a single byte read as Latin-1),
// that the data files hold only printable ASCII, and what to write
// instead, for accented letters the text with their accents dropped
// ("Jiri" for "Jiří").
std::string NonAsciiAdvice(const std::string& text, std::size_t at);

// The limits that keep every answer of a packed list within
// kMaxAnswerBytes (docs/hosting.md): the title line holds the label, and
// every route line is at most kMaxRouteLineBytes (a 63-character text
// block route behind a 12-character key and a blank, with CR LF).
const std::size_t kMaxLabelCharacters = 80;
const std::size_t kMaxRoutesPerCallsign = 100;
const std::size_t kMaxRouteLineBytes = 80;
const std::size_t kMaxAnswerBytes = 8192;
// The callsign a host asks for, as the not-found answer repeats it: the
// answer limit holds for callsigns of up to this many characters.
const std::size_t kMaxAskedCallsign = 64;

// The characters a callsign may hold: A to Z, 0 to 9 and '/'.
bool IsCallsignCharacter(unsigned char c);

// Upper-cases a to z: lookups upper-case the callsign asked for, so a key
// holding a lower-case letter could never be found.
std::string UpperCaseCallsign(const std::string& callsign);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_LIST_RULES_H_
