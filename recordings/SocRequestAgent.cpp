#include "recordings/SocRequestAgent.h"

namespace zorva {

SocRequestAgent::SocRequestAgent(std::chrono::seconds timeOutInterval, RunLoop& mainLoop)
    : timeOutInterval_(timeOutInterval), mainLoop_(mainLoop) {}

SocRequestAgent::~SocRequestAgent() { stopTimer(); }

void SocRequestAgent::startRequestTimer() {
  stopTimer();
  std::weak_ptr<bool> alive = alive_;
  mRequestTimer_ = mainLoop_.scheduleTimer(timeOutInterval_, false, [this, alive](Timer&) {
    if (!alive.lock()) return;
    mRequestTimer_.reset();
    timeOut();
  });
}

void SocRequestAgent::stopTimer() {
  if (!mRequestTimer_) return;
  mRequestTimer_->invalidate();
  mRequestTimer_.reset();
}

void SocRequestAgent::timeOut() {}

}  // namespace zorva
