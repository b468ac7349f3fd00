// SPDX-License-Identifier: MIT
#include "tools/korva/support/progress_meter.h"

#include <cstdio>
#include <utility>

#include "platform/console.h"

namespace korva {
namespace tool {

ProgressMeter::ProgressMeter(std::string what, std::string unit,
                             std::int64_t total)
    : what_(std::move(what)),
      unit_(std::move(unit)),
      total_(total),
      terminal_(StderrIsTerminal()),
      start_(Clock::now()),
      last_draw_(start_) {}

ProgressMeter::~ProgressMeter() { Finish(); }

void ProgressMeter::Update(std::int64_t done) {
  if (!terminal_) return;
  Clock::time_point now = Clock::now();
  if (now - start_ < std::chrono::seconds(1)) return;
  if (shown_ && now - last_draw_ < std::chrono::milliseconds(200)) return;
  last_draw_ = now;
  shown_ = true;
  if (total_ > 0) {
    std::fprintf(stderr, "\r%s: %lld of %lld %s (%d%%)", what_.c_str(),
                 static_cast<long long>(done), static_cast<long long>(total_),
                 unit_.c_str(), static_cast<int>(done * 100 / total_));
  } else {
    std::fprintf(stderr, "\r%s: %lld %s", what_.c_str(),
                 static_cast<long long>(done), unit_.c_str());
  }
  std::fflush(stderr);
}

void ProgressMeter::Update(const std::string& unit, std::int64_t done,
                           std::int64_t total) {
  if (unit != unit_ && shown_) {
    // A shorter line must not leave the end of the last one behind.
    std::fprintf(stderr, "\r%*s", 79, "");
  }
  unit_ = unit;
  total_ = total;
  Update(done);
}

void ProgressMeter::Finish() {
  if (!shown_) return;
  shown_ = false;
  // Blank out the line so that the next message starts on a clean one.
  std::fprintf(stderr, "\r%*s\r", 79, "");
  std::fflush(stderr);
}

}  // namespace tool
}  // namespace korva
