// SPDX-License-Identifier: MIT
#include "tools/korva/support/line_diff.h"

namespace korva {
namespace tool {
namespace {

const std::size_t kContext = 3;

std::string Range(std::size_t start, std::size_t count) {
  // A hunk of no lines names the line before it.
  if (count == 0) return std::to_string(start == 0 ? 0 : start - 1) + ",0";
  if (count == 1) return std::to_string(start);
  return std::to_string(start) + "," + std::to_string(count);
}

}  // namespace

std::vector<std::string> NewLines(const std::vector<LineEdit>& edits) {
  std::vector<std::string> lines;
  for (const LineEdit& edit : edits)
    if (edit.kind != LineEdit::kDrop) lines.push_back(edit.text);
  return lines;
}

std::string UnifiedDiff(const std::vector<LineEdit>& edits, const std::string& old_name,
                        const std::string& new_name) {
  std::string out;
  const std::size_t n = edits.size();
  std::size_t i = 0;
  // Line numbers (from 1) of edits[i] in the old and the new list.
  std::vector<std::size_t> old_line(n + 1), new_line(n + 1);
  std::size_t o = 1, w = 1;
  for (std::size_t k = 0; k < n; ++k) {
    old_line[k] = o;
    new_line[k] = w;
    if (edits[k].kind != LineEdit::kAdd) ++o;
    if (edits[k].kind != LineEdit::kDrop) ++w;
  }
  old_line[n] = o;
  new_line[n] = w;
  while (i < n) {
    while (i < n && edits[i].kind == LineEdit::kKeep) ++i;
    if (i == n) break;
    // A hunk: from kContext kept lines before the change to kContext after
    // its last change, changes closer than twice that joined into one.
    const std::size_t start = i >= kContext ? i - kContext : 0;
    std::size_t end = i;
    for (;;) {
      while (end < n && edits[end].kind != LineEdit::kKeep) ++end;
      std::size_t next = end;
      while (next < n && edits[next].kind == LineEdit::kKeep) ++next;
      if (next < n && next - end <= 2 * kContext) {
        end = next;
        continue;
      }
      end = end + kContext < n ? end + kContext : n;
      break;
    }
    std::size_t old_count = 0, new_count = 0;
    for (std::size_t k = start; k < end; ++k) {
      if (edits[k].kind != LineEdit::kAdd) ++old_count;
      if (edits[k].kind != LineEdit::kDrop) ++new_count;
    }
    if (out.empty()) out = "--- " + old_name + "\n+++ " + new_name + "\n";
    out += "@@ -" + Range(old_line[start], old_count) + " +" + Range(new_line[start], new_count) +
           " @@\n";
    for (std::size_t k = start; k < end; ++k) {
      const char mark = edits[k].kind == LineEdit::kKeep ? ' '
                        : edits[k].kind == LineEdit::kDrop ? '-'
                                                           : '+';
      out += mark;
      out += edits[k].text;
      out += '\n';
    }
    i = end;
  }
  return out;
}

}  // namespace tool
}  // namespace korva
