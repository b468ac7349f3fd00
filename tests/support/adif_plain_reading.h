// SPDX-License-Identifier: MIT
// A plain reading of the ADIF tag rules, one string search after another,
// for the reader's single-scan form to be held against (by the tool's
// tests and by the ADIF fuzzer), and the reader's own walk written out the
// same way.
#ifndef KORVA_TESTS_SUPPORT_ADIF_PLAIN_READING_H_
#define KORVA_TESTS_SUPPORT_ADIF_PLAIN_READING_H_

#include <cstddef>
#include <string>

namespace korva {
namespace tool {

// What a walk of `text` finds, written out as one line per thing found:
// the header's end, then per record its line, CALL and QSL_VIA fields (tag
// offset, data offset and length, type) and its <EOR> or "unterminated",
// then the error (empty when none).
std::string PlainWalk(const std::string& text);
std::string ReaderWalk(const std::string& text);

// The line `offset` lies on, counted from the start.
std::size_t PlainLineOf(const std::string& text, std::size_t offset);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TESTS_SUPPORT_ADIF_PLAIN_READING_H_
