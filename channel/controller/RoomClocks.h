#pragma once
// The room's clocks, written once for every navigation that runs them (the channel tab's navigator,
// or a room screen that is its own navigation): the refresh group while the room is shown (the
// speakers heard every 2 s, the queue's counters and the speaker's countdown every second, the
// details of queued members every 5 s, the flowers every 10 s while the service has them on, the
// user's own entry among the speakers every second while the user speaks) and the idle cover's
// clock, which slows to once a minute after the first minute.
//
// The clocks may be started and stopped from any thread: the table of clocks belongs to the run
// loop's thread, and the caller waits until its change is made there. Own it through a shared
// pointer (the ticks hold it only weakly).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/RunLoop.h"

namespace zorva::channel {

class RoomController;

class RoomClocks : public std::enable_shared_from_this<RoomClocks> {
 public:
  static constexpr double kCurrMikeInfoSeconds = 1, kMikeBabySeconds = 2, kGeCiSeconds = 5, kFlowerSeconds = 10,
                          kSelfSpeakingSeconds = 1, kSlowGuajiSeconds = 60;

  // What the clocks reach: the loop they run on, the room they refresh (none: the ticks do
  // nothing), the calendar time, whether the service login holds, the service's member records
  // and, besides the room's cover, who else shows the idle clock's text.
  struct Parts {
    std::function<RunLoop*()> loop;
    std::function<std::shared_ptr<RoomController>()> room;
    std::function<std::int64_t()> nowSeconds;
    std::function<bool()> loginedSuccess;
    std::function<void(const std::vector<std::int32_t>& uids)> queryChannelUserInfo;
    std::function<void(const std::string& text)> guajiTextShown;
  };
  explicit RoomClocks(Parts parts);
  ~RoomClocks();
  RoomClocks(const RoomClocks&) = delete;
  RoomClocks& operator=(const RoomClocks&) = delete;

  // ---- the idle cover's clock
  void startGuajiTimer(double seconds);
  void stopGuajiTimer();
  void refreshGuaji();
  const std::string& guajiText() const { return guajiText_; }
  double guajiInterval() const;

  // ---- the refresh group
  void initTimer();
  void startRefreshSingleViewTimer();
  void releaseRefreshSingleViewTimer();
  // The refresh group and the idle clock.
  void releaseTimer();
  void startMikeBabyTimer();
  void stopMikeBabyTimer();
  void startCurrMikeInfoTimer();
  void stopCurrMikeInfoTimer();
  void startGeCiTimer(double seconds);
  void stopGeCiTimer();
  void refreshGeCi();
  void startFlowerTimer();
  void stopFlowerTimer();
  void startSelfSpeakTimer();
  void stopSelfSpeakTimer();

  // "guaji", "mike", "currMikeInfo", "geci", "flower", "selfSpeaking".
  bool timerRunning(const std::string& name) const { return timers_.count(name) != 0; }

 private:
  void onLoop(const std::function<void()>& work);
  void startTimer(const std::string& name, double seconds, std::function<void(RoomClocks&)> tick);
  void stopTimer(const std::string& name);
  std::shared_ptr<RoomController> room() const { return parts_.room ? parts_.room() : nullptr; }

  Parts parts_;
  std::map<std::string, std::shared_ptr<Timer>> timers_;
  std::string guajiText_;
};

}  // namespace zorva::channel
