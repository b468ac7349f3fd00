// SPDX-License-Identifier: MIT
// A progress line on standard error for work that may take a while.
//
// Nothing is shown unless standard error is a terminal and the work has
// already run for more than a second, so quick runs and redirected output
// stay clean. The line is redrawn in place (CR) at most five times a second
// and wiped when the work is done.
#ifndef KORVA_TOOLS_KORVA_SUPPORT_PROGRESS_METER_H_
#define KORVA_TOOLS_KORVA_SUPPORT_PROGRESS_METER_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace korva {
namespace tool {

class ProgressMeter {
 public:
  // `what` starts the line ("korva adif: log.adi"); `unit` names what is
  // counted ("QSOs"). `total` may be 0 when it is not known.
  ProgressMeter(std::string what, std::string unit, std::int64_t total);
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // Reports that `done` items are finished.
  void Update(std::int64_t done);
  // The same for a loop whose items each take well under a millisecond
  // (a log's records): the clock is read at every 256th call only, so
  // that a terminal does not cost a clock read per item.
  void Tick(std::int64_t done) {
    if (!terminal_ || (++ticks_ & 255) != 1) return;
    Update(done);
  }
  // The same for work that goes in stages, each counting its own items.
  void Update(const std::string& unit, std::int64_t done, std::int64_t total);
  // Wipes the line, if one was shown.
  void Finish();

 private:
  typedef std::chrono::steady_clock Clock;
  std::string what_;
  std::string unit_;
  std::int64_t total_;
  bool terminal_;
  bool shown_ = false;
  std::uint32_t ticks_ = 0;
  Clock::time_point start_;
  Clock::time_point last_draw_;
};

}  // namespace tool
}  // namespace korva

#endif  // KORVA_TOOLS_KORVA_SUPPORT_PROGRESS_METER_H_
