#include "foundation/signals/NSWeakTimer.h"

namespace zorva {

std::shared_ptr<NSWeakTimer> NSWeakTimer::timerWithTimeInterval(Duration interval,
                                                                NSWeakTimerData::Invocation invocation, bool repeats) {
  return make(interval, std::move(invocation), nullptr, {}, repeats, false);
}

std::shared_ptr<NSWeakTimer> NSWeakTimer::scheduledTimerWithTimeInterval(Duration interval,
                                                                         NSWeakTimerData::Invocation invocation,
                                                                         bool repeats) {
  return make(interval, std::move(invocation), nullptr, {}, repeats, true);
}

std::shared_ptr<NSWeakTimerData> NSWeakTimer::makeData(Duration interval, NSWeakTimerData::Invocation invocation,
                                                       NSWeakTimerData::TargetCall call, std::any userInfo,
                                                       bool repeats) {
  auto data = std::make_shared<NSWeakTimerData>();
  data->interval = interval;
  data->invocation = std::move(invocation);
  data->targetCall = std::move(call);
  data->userInfo = std::move(userInfo);
  data->repeats = repeats;
  return data;
}

std::shared_ptr<NSWeakTimer> NSWeakTimer::make(Duration interval, NSWeakTimerData::Invocation invocation,
                                               NSWeakTimerData::TargetCall call, std::any userInfo, bool repeats,
                                               bool scheduled) {
  auto data = makeData(interval, std::move(invocation), std::move(call), std::move(userInfo), repeats);
  // The system timer holds the record, never the target.
  auto sysTimer = std::make_shared<Timer>(interval, repeats, [data](Timer&) { data->onSysTimer(); });
  if (scheduled) RunLoop::current().addTimer(sysTimer);
  return initWithSysTimer(std::move(sysTimer), std::move(data));
}

std::shared_ptr<NSWeakTimer> NSWeakTimer::initWithSysTimer(std::shared_ptr<Timer> sysTimer,
                                                           std::shared_ptr<NSWeakTimerData> data) {
  return std::make_shared<NSWeakTimer>(Made{}, std::move(sysTimer), std::move(data));
}

NSWeakTimer::NSWeakTimer(Made, std::shared_ptr<Timer> sysTimer, std::shared_ptr<NSWeakTimerData> data)
    : sysTimer_(std::move(sysTimer)), data_(std::move(data)) {}

NSWeakTimer::~NSWeakTimer() { sysTimer_->invalidate(); }

}  // namespace zorva
