#pragma once

#include <any>
#include <functional>

#include "platform/Clock.h"

namespace zorva {

// What a weak timer's system timer calls: an invocation, or a method of a target held weakly.
// Owned by the NSWeakTimer and by its system timer; used on the timer's run-loop thread.
class NSWeakTimerData {
 public:
  using Invocation = std::function<void()>;
  using TargetCall = std::function<void(NSWeakTimerData&)>;

  Duration interval{};
  // Called on each tick when set; it must not own the object it calls.
  Invocation invocation;
  // Otherwise this is called with the record; it holds its target weakly and skips a target that is gone.
  TargetCall targetCall;
  std::any userInfo;
  bool repeats = false;
  bool invalidated = false;

  // The tick.
  void onSysTimer();
};

}  // namespace zorva
