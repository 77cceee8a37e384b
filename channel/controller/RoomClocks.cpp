#include "channel/controller/RoomClocks.h"

#include <chrono>
#include <utility>

#include "channel/controller/RoomController.h"

namespace zorva::channel {

RoomClocks::RoomClocks(Parts parts) : parts_(std::move(parts)) {}

RoomClocks::~RoomClocks() {
  for (auto& [name, timer] : timers_) timer->invalidate();
}

void RoomClocks::onLoop(const std::function<void()>& work) {
  RunLoop* loop = parts_.loop ? parts_.loop() : nullptr;
  if (loop) {
    loop->perform(work, true);
  } else {
    work();
  }
}

void RoomClocks::startTimer(const std::string& name, double seconds, std::function<void(RoomClocks&)> tick) {
  std::weak_ptr<RoomClocks> weak = weak_from_this();
  // The running timer of that name is stopped in the same step on the loop that replaces it: two
  // starts from two threads would otherwise both stop first and then both start, leaving one timer
  // that nothing can stop.
  onLoop([&] {
    if (const auto found = timers_.find(name); found != timers_.end()) {
      found->second->invalidate();
      timers_.erase(found);
    }
    RunLoop* loop = parts_.loop ? parts_.loop() : nullptr;
    if (!loop) return;
    timers_[name] = loop->scheduleTimer(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)),
                                        true, [weak, tick = std::move(tick)](Timer&) {
                                          if (auto self = weak.lock()) tick(*self);
                                        });
  });
}

void RoomClocks::stopTimer(const std::string& name) {
  onLoop([&] {
    const auto found = timers_.find(name);
    if (found == timers_.end()) return;
    found->second->invalidate();
    timers_.erase(found);
  });
}

// ---- the idle cover's clock

double RoomClocks::guajiInterval() const {
  const auto found = timers_.find("guaji");
  if (found == timers_.end()) return 0;
  return std::chrono::duration<double>(found->second->interval()).count();
}

void RoomClocks::startGuajiTimer(double seconds) {
  startTimer("guaji", seconds, [](RoomClocks& self) { self.refreshGuaji(); });
}

void RoomClocks::stopGuajiTimer() { stopTimer("guaji"); }

void RoomClocks::refreshGuaji() {
  const auto room = this->room();
  if (!room) return;
  const auto now = parts_.nowSeconds();
  // After the first minute the clock only changes once a minute.
  if (now - room->guajiTime() > 59 && guajiInterval() > 0 && guajiInterval() < 50) startGuajiTimer(kSlowGuajiSeconds);
  guajiText_ = room->idleClockText(now, parts_.loginedSuccess());
  if (auto view = room->view()) view->setGuajiText(guajiText_);
  if (parts_.guajiTextShown) parts_.guajiTextShown(guajiText_);
}

// ---- the refresh group

void RoomClocks::initTimer() {
  startMikeBabyTimer();
  startCurrMikeInfoTimer();
  startGeCiTimer(kGeCiSeconds);
}

void RoomClocks::startRefreshSingleViewTimer() {
  initTimer();
  startSelfSpeakTimer();
  // The release stops the flower clock with the others, and the service does not switch flowers
  // on again: without this start, flowers would stop growing for good after the room's idle mode.
  startFlowerTimer();
}

void RoomClocks::releaseRefreshSingleViewTimer() {
  stopSelfSpeakTimer();
  stopMikeBabyTimer();
  stopCurrMikeInfoTimer();
  stopGeCiTimer();
  stopFlowerTimer();
}

void RoomClocks::releaseTimer() {
  releaseRefreshSingleViewTimer();
  stopGuajiTimer();
}

void RoomClocks::startMikeBabyTimer() {
  startTimer("mike", kMikeBabySeconds, [](RoomClocks& self) {
    const auto room = self.room();
    if (!room) return;
    if (auto view = room->view()) view->refreshMikeBaby(false);
  });
}

void RoomClocks::stopMikeBabyTimer() { stopTimer("mike"); }

void RoomClocks::startCurrMikeInfoTimer() {
  startTimer("currMikeInfo", kCurrMikeInfoSeconds, [](RoomClocks& self) {
    const auto room = self.room();
    if (!room) return;
    if (auto view = room->view()) view->refreshMikeCountAndTime();
  });
}

void RoomClocks::stopCurrMikeInfoTimer() { stopTimer("currMikeInfo"); }

void RoomClocks::startGeCiTimer(double seconds) {
  startTimer("geci", seconds, [](RoomClocks& self) { self.refreshGeCi(); });
}

void RoomClocks::stopGeCiTimer() { stopTimer("geci"); }

void RoomClocks::refreshGeCi() {
  // Only while the queue list is open: the rows shown are the ones kept fresh.
  const auto room = this->room();
  if (!room || room->guajiFlag() || !room->unfoldMaixu) return;
  const auto& queue = room->maixuArray();
  std::vector<std::int32_t> uids;
  for (std::size_t i = 1; i < queue.size() && i <= 4; ++i) {
    if (queue[i].member) uids.push_back(queue[i].member->uid);
  }
  if (!uids.empty() && parts_.queryChannelUserInfo) parts_.queryChannelUserInfo(uids);
}

void RoomClocks::startFlowerTimer() {
  startTimer("flower", kFlowerSeconds, [](RoomClocks& self) {
    const auto room = self.room();
    if (room && room->flowerModel().flowerFunctionEnable == 1) room->flowerModel().refreshFlowerLevel();
  });
}

void RoomClocks::stopFlowerTimer() { stopTimer("flower"); }

// The whole start runs on the loop's thread, the look at the room and at its speaking state too:
// the room is set and dropped there, and the clocks may be started from any thread.
void RoomClocks::startSelfSpeakTimer() {
  onLoop([&] {
    stopSelfSpeakTimer();
    const auto room = this->room();
    if (!room || !room->port().speaking()) return;
    startTimer("selfSpeaking", kSelfSpeakingSeconds, [](RoomClocks& self) {
      const auto room = self.room();
      if (!room || !room->refreshSelfSpeaking()) self.stopSelfSpeakTimer();
    });
  });
}

void RoomClocks::stopSelfSpeakTimer() { stopTimer("selfSpeaking"); }

}  // namespace zorva::channel
