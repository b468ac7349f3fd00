// SPDX-License-Identifier: MIT
// A unified diff of list lines from the edits that made the new list: each
// base line kept or dropped, and the lines put in, in order. No search for
// a shortest diff is needed (nor its time on a list of a million lines):
// the edits are known.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_LINE_DIFF_H_
#define KORVA_TOOLS_KORVA_SUPPORT_LINE_DIFF_H_

#include <string>
#include <vector>

namespace korva {
namespace tool {

struct LineEdit {
  enum Kind { kKeep, kDrop, kAdd } kind;
  std::string text;
};

// The new lines: those kept and added.
std::vector<std::string> NewLines(const std::vector<LineEdit>& edits);

// "--- OLD\n+++ NEW\n" and hunks with three lines of context; "" when
// nothing changed.
std::string UnifiedDiff(const std::vector<LineEdit>& edits, const std::string& old_name,
                        const std::string& new_name);

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_LINE_DIFF_H_
