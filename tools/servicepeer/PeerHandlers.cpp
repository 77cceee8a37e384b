#include "tools/servicepeer/PeerHandlers.h"

namespace zorva::servicepeer {

PeerHandlers::~PeerHandlers() { close(); }

void PeerHandlers::close() {
  // On the loop: a handler or timer under way finishes first, and none starts afterwards.
  peer_.loop().perform(
      [this] {
        peer_.removeHandlers(this);
        cancelTimers();
      },
      true);
}

void PeerHandlers::after(Duration delay, Task task) { peer_.loop().performAfter(delay, std::move(task), this); }

std::shared_ptr<Timer> PeerHandlers::every(Duration period, Task task) {
  auto timer = peer_.loop().scheduleTimer(period, true, [task = std::move(task)](Timer&) { task(); });
  std::lock_guard lock(mutex_);
  std::erase_if(timers_, [](const std::shared_ptr<Timer>& t) { return !t->isValid(); });
  timers_.push_back(timer);
  return timer;
}

void PeerHandlers::cancelTimers() {
  peer_.loop().cancel(this);
  std::vector<std::shared_ptr<Timer>> timers;
  {
    std::lock_guard lock(mutex_);
    timers.swap(timers_);
  }
  for (const auto& timer : timers) timer->invalidate();
}

}  // namespace zorva::servicepeer
