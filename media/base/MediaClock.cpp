#include "media/base/MediaClock.h"

#include <atomic>
#include <mutex>

namespace zorva::media {

namespace {

struct ClockState {
  std::mutex lock;
  std::shared_ptr<Clock> clock = Clock::system();
  std::atomic<const Clock*> current{nullptr};
  std::atomic<TimePoint::rep> origin{0};
};

ClockState& state() {
  static ClockState* instance = new ClockState();
  return *instance;
}

void restart(ClockState& s) {
  s.current.store(s.clock.get());
  s.origin.store(s.clock->now().time_since_epoch().count());
}

}  // namespace

int timer_init() {
  ClockState& s = state();
  std::lock_guard guard(s.lock);
  restart(s);
  return 0;
}

std::uint32_t now() {
  ClockState& s = state();
  const Clock* clock = s.current.load();
  if (!clock) {
    timer_init();
    clock = s.current.load();
  }
  const Duration elapsed(clock->now().time_since_epoch().count() - s.origin.load());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return static_cast<std::uint32_t>(ms);
}

void timer_finalize() {}

void media_clock_use(std::shared_ptr<Clock> clock) {
  ClockState& s = state();
  std::lock_guard guard(s.lock);
  s.clock = clock ? std::move(clock) : Clock::system();
  restart(s);
}

}  // namespace zorva::media
