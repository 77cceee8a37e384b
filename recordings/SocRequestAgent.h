#pragma once

#include <chrono>
#include <memory>

#include "platform/RunLoop.h"

namespace zorva {

// A request with a time-out: one one-shot timer on the main loop that calls timeOut when the
// answer did not come within the interval. Starting the timer again replaces a running one; a
// stopped or destroyed agent is never called back. Main thread only.
class SocRequestAgent {
 public:
  SocRequestAgent(std::chrono::seconds timeOutInterval, RunLoop& mainLoop);
  virtual ~SocRequestAgent();
  SocRequestAgent(const SocRequestAgent&) = delete;
  SocRequestAgent& operator=(const SocRequestAgent&) = delete;

  // Stops a running timer and starts one of the agent's interval.
  void startRequestTimer();
  void stopTimer();
  bool requestTimerRunning() const { return mRequestTimer_ != nullptr; }
  std::chrono::seconds timeOutInterval() const { return timeOutInterval_; }

 protected:
  // The interval passed without an answer (the timer has ended by then). Nothing here.
  virtual void timeOut();

 private:
  const std::chrono::seconds timeOutInterval_;
  RunLoop& mainLoop_;
  std::shared_ptr<Timer> mRequestTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorva
