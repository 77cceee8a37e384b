#include "platform/Clock.h"

namespace zorva {

namespace {

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  WallTime wallNow() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

std::shared_ptr<Clock> Clock::system() {
  static const std::shared_ptr<Clock> instance = std::make_shared<SystemClock>();
  return instance;
}

ManualClock::ManualClock(WallTime start)
    : wallOffset_(std::chrono::duration_cast<Duration>(start.time_since_epoch()).count()) {}

TimePoint ManualClock::now() const { return TimePoint(Duration(monotonic_.load())); }

WallTime ManualClock::wallNow() const {
  auto sinceEpoch = Duration(wallOffset_.load() + monotonic_.load());
  return WallTime(std::chrono::duration_cast<WallTime::duration>(sinceEpoch));
}

void ManualClock::advance(Duration step) { monotonic_ += step.count(); }

void ManualClock::setWallTime(WallTime wall) {
  wallOffset_ = std::chrono::duration_cast<Duration>(wall.time_since_epoch()).count() - monotonic_.load();
}

}  // namespace zorva
