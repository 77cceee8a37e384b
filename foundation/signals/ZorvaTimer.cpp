#include "foundation/signals/ZorvaTimer.h"

namespace zorva {

std::shared_ptr<ZorvaTimer> ZorvaTimer::scheduledTimerWithTimeInterval(Duration interval, std::any userInfo,
                                                                       bool repeats) {
  return initWithTimeInterval(interval, std::move(userInfo), repeats);
}

std::shared_ptr<ZorvaTimer> ZorvaTimer::initWithTimeInterval(Duration interval, std::any userInfo, bool repeats) {
  return std::make_shared<ZorvaTimer>(interval, std::move(userInfo), repeats);
}

ZorvaTimer::ZorvaTimer(Duration interval, std::any userInfo, bool repeats)
    : signalTimeout_(std::make_shared<SignalTimeout>("signalTimeout")), userInfo_(std::move(userInfo)) {
  // The tick holds the signal, not this object, so the loop never keeps a destroyed timer's owner.
  nsTimer_ = RunLoop::current().scheduleTimer(interval, repeats,
                                              [signal = signalTimeout_](Timer&) { signal->emit(); });
}

ZorvaTimer::~ZorvaTimer() = default;

void ZorvaTimer::fire() { nsTimer_->fire(); }

void ZorvaTimer::close() { nsTimer_->invalidate(); }

void ZorvaTimer::timeout() { signalTimeout_->emit(); }

}  // namespace zorva
