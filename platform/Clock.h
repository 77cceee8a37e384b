#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace zorva {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

// Source of time for run loops, timers and every rule that counts seconds.
// Implementations are safe to read from any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time: what timers and time-outs are measured on.
  virtual TimePoint now() const = 0;
  // Calendar time: what dates, day numbers and stored times are taken from.
  virtual WallTime wallNow() const = 0;

  // The process-wide real clock.
  static std::shared_ptr<Clock> system();
};

// Whole seconds since 1970 on the clock's calendar time (what stored times count).
inline std::int32_t wallSeconds(const Clock& clock) {
  return static_cast<std::int32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(clock.wallNow().time_since_epoch()).count());
}

// A clock that only moves when told to; both its readings advance together.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(WallTime start = WallTime(std::chrono::seconds(1'600'000'000)));

  TimePoint now() const override;
  WallTime wallNow() const override;

  void advance(Duration step);
  // Moves the calendar reading only (a change of day, a clock set by the user).
  void setWallTime(WallTime wall);

 private:
  std::atomic<Duration::rep> monotonic_{0};
  std::atomic<Duration::rep> wallOffset_;
};

}  // namespace zorva
