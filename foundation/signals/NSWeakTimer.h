#pragma once

#include <any>
#include <memory>

#include "foundation/signals/NSWeakTimerData.h"
#include "platform/RunLoop.h"

namespace zorva {

// A timer that does not keep its target alive: the system timer calls a record that refers to
// the target weakly, and destroying the weak timer stops the system timer. The scheduling
// factories put it on the calling thread's run loop; the others make a timer that ticks only
// through fire().
class NSWeakTimer {
 public:
  static std::shared_ptr<NSWeakTimer> timerWithTimeInterval(Duration interval, NSWeakTimerData::Invocation invocation,
                                                            bool repeats);
  static std::shared_ptr<NSWeakTimer> scheduledTimerWithTimeInterval(Duration interval,
                                                                     NSWeakTimerData::Invocation invocation,
                                                                     bool repeats);

  // The method is called with the record, whose userInfo is the one given here.
  template <class T>
  static std::shared_ptr<NSWeakTimer> timerWithTimeInterval(Duration interval, const std::shared_ptr<T>& target,
                                                            void (T::*selector)(NSWeakTimerData&), std::any userInfo,
                                                            bool repeats) {
    return make(interval, nullptr, weakCall(target, selector), std::move(userInfo), repeats, false);
  }
  template <class T>
  static std::shared_ptr<NSWeakTimer> scheduledTimerWithTimeInterval(Duration interval,
                                                                     const std::shared_ptr<T>& target,
                                                                     void (T::*selector)(NSWeakTimerData&),
                                                                     std::any userInfo, bool repeats) {
    return make(interval, nullptr, weakCall(target, selector), std::move(userInfo), repeats, true);
  }

  // A weak timer that is on no run loop, whose first tick is due at fireDate: like the other
  // unscheduled ones, it ticks only through fire().
  template <class T>
  static std::shared_ptr<NSWeakTimer> initWithFireDate(TimePoint fireDate, Duration interval,
                                                       const std::shared_ptr<T>& target,
                                                       void (T::*selector)(NSWeakTimerData&), std::any userInfo,
                                                       bool repeats) {
    auto data = makeData(interval, nullptr, weakCall(target, selector), std::move(userInfo), repeats);
    auto sysTimer = std::make_shared<Timer>(fireDate, interval, repeats, [data](Timer&) { data->onSysTimer(); });
    return initWithSysTimer(std::move(sysTimer), std::move(data));
  }

 private:
  // Only the factories above make a weak timer, through initWithSysTimer.
  struct Made {
    explicit Made() = default;
  };

 public:
  NSWeakTimer(Made, std::shared_ptr<Timer> sysTimer, std::shared_ptr<NSWeakTimerData> data);
  ~NSWeakTimer();
  NSWeakTimer(const NSWeakTimer&) = delete;
  NSWeakTimer& operator=(const NSWeakTimer&) = delete;

  void fire() { sysTimer_->fire(); }
  TimePoint fireDate() const { return sysTimer_->fireDate(); }
  void setFireDate(TimePoint date) { sysTimer_->setFireDate(date); }
  Duration timeInterval() const { return sysTimer_->interval(); }
  void invalidate() { sysTimer_->invalidate(); }
  bool isValid() const { return sysTimer_->isValid(); }
  const std::any& userInfo() const { return data_->userInfo; }

 private:
  // Wraps a system timer whose target is the record; the weak timer holds both.
  static std::shared_ptr<NSWeakTimer> initWithSysTimer(std::shared_ptr<Timer> sysTimer,
                                                       std::shared_ptr<NSWeakTimerData> data);
  template <class T>
  static NSWeakTimerData::TargetCall weakCall(const std::shared_ptr<T>& target, void (T::*selector)(NSWeakTimerData&)) {
    return [weak = std::weak_ptr<T>(target), selector](NSWeakTimerData& data) {
      if (auto alive = weak.lock()) (alive.get()->*selector)(data);
    };
  }
  static std::shared_ptr<NSWeakTimerData> makeData(Duration interval, NSWeakTimerData::Invocation invocation,
                                                   NSWeakTimerData::TargetCall call, std::any userInfo, bool repeats);
  static std::shared_ptr<NSWeakTimer> make(Duration interval, NSWeakTimerData::Invocation invocation,
                                           NSWeakTimerData::TargetCall call, std::any userInfo, bool repeats,
                                           bool scheduled);

  std::shared_ptr<Timer> sysTimer_;
  std::shared_ptr<NSWeakTimerData> data_;
};

}  // namespace zorva
