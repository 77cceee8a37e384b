#pragma once

#include <any>
#include <memory>

#include "foundation/signals/SignalTimeout.h"
#include "platform/RunLoop.h"

namespace zorva {

// A run-loop timer whose every tick emits its own signalTimeout, so any number of objects hear
// it as deferred deliveries. Scheduled on the run loop of the thread that makes it; stop it with
// close(). The run loop keeps the schedule: letting go of the timer does not stop it, so a
// repeating timer dropped without close() ticks for as long as its run loop runs and a one-shot
// one still ticks once. Owners stop it by
// disconnecting themselves from signalTimeout, then close(), then letting go. A connection never
// keeps its target alive, so ticks of a timer whose owner is gone reach no destroyed object.
class ZorvaTimer {
 public:
  static std::shared_ptr<ZorvaTimer> scheduledTimerWithTimeInterval(Duration interval, std::any userInfo,
                                                                    bool repeats);
  // The timer, already scheduled on the current thread's run loop (the factory above makes it so).
  static std::shared_ptr<ZorvaTimer> initWithTimeInterval(Duration interval, std::any userInfo, bool repeats);
  ZorvaTimer(Duration interval, std::any userInfo, bool repeats);
  // Releases the timer and its signal without stopping the schedule (see above).
  ~ZorvaTimer();
  ZorvaTimer(const ZorvaTimer&) = delete;
  ZorvaTimer& operator=(const ZorvaTimer&) = delete;

  SignalTimeout& signalTimeout() { return *signalTimeout_; }
  // Ticks now; a one-shot timer then ends, a repeating one keeps its schedule.
  void fire();
  // Stops the timer for good.
  void close();
  // The tick: emits signalTimeout.
  void timeout();

  bool isValid() const { return nsTimer_->isValid(); }
  const std::any& userInfo() const { return userInfo_; }

 private:
  std::shared_ptr<SignalTimeout> signalTimeout_;
  std::shared_ptr<Timer> nsTimer_;
  std::any userInfo_;
};

}  // namespace zorva
