// SPDX-License-Identifier: MIT
// What every stage of the packer tells: its refusals, as messages
// "source:line: reason", and how far it has got.
#ifndef KORVA_PACK_BUILD_REPORT_H_
#define KORVA_PACK_BUILD_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korva {
namespace pack {

// Told how far packing has got: `stage` names what is counted ("routes
// checked", "callsigns verified"), `done` of `total` of them are through.
// Called at the start of each stage and every few thousand items.
typedef std::function<void(const char* stage, std::int64_t done,
                           std::int64_t total)>
    PackProgress;

class BuildReport {
 public:
  BuildReport(const std::string& source, std::vector<std::string>& errors,
              const PackProgress& progress)
      : source_(source), errors_(errors), progress_(progress) {}

  // A refusal at `line` of the list, or of the whole list for line 0.
  void Error(int line, const std::string& message) {
    errors_.push_back(source_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " +
                      message);
  }
  bool Refused() const { return !errors_.empty(); }

  // Reports progress at the start of a stage and every 4096 items.
  void Progress(const char* stage, std::size_t done, std::size_t total) const {
    if (progress_ && (done % 4096 == 0 || done == total))
      progress_(stage, static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
  }

 private:
  const std::string& source_;
  std::vector<std::string>& errors_;
  const PackProgress& progress_;
};

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_BUILD_REPORT_H_
