#pragma once
// The user's flowers in the room: one grows per period up to a maximum, on the clock; they are
// given to the speaker (the first in the microphone queue). The service configures the period and
// the maximum and keeps the real count; its notices reach the model through the room controller.
// Nothing is stored: a new room starts from the initial values. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"

namespace zorva::pb {
class FlowerConfigNotify;
class FlowerSyncMyData;
class FlowerChannelConfigNotify;
class CardMicqueueNotify;
}  // namespace zorva::pb

namespace zorva::channel {

class ChannelFlowerModel {
 public:
  enum Enable : std::int32_t { kFlowersOff = 0, kFlowersOn = 1, kNotReported = 2 };

  explicit ChannelFlowerModel(std::shared_ptr<Clock> clock = Clock::system());

  // Back to the initial values.
  void initAllData();
  // Grows flowers up to now (at most one per call) and picks the bubble picture.
  void computeImageStr();
  std::string getLevelImageName();
  // Computes; when the bubble changed, the redraw hook runs.
  void refreshFlowerLevel();
  // Flowers on (1) starts the flower timer through its hook; off (0); not yet reported (2).
  void setFlowerEnable(std::int32_t state);
  // The first flower notice switches flowers on.
  void anyEnableNotificationCome();
  // The count; with reset the flower growing now starts now.
  void setUser_current_count(std::int32_t count, bool resetTime);
  // Takes up to `count` flowers to give (not below 0, the growth start kept unless the user held
  // the maximum, when growth starts now); returns how many were given.
  std::int32_t giveFlowers(std::int32_t count);
  // Seconds until the next flower as a tap reports them.
  std::int64_t secondsToNextFlower() const;

  // Service notices (each with the notice's first message; none for an empty notice).
  void onAppAdded(std::int32_t currentSid);
  void onAppRemoved();
  void onFlowerConfig(const pb::FlowerConfigNotify* notice);
  void onFlowerGift();
  void onFlowerSyncMyData(const pb::FlowerSyncMyData* notice);
  void onFlowerChannelConfig(const pb::FlowerChannelConfigNotify* notice);
  void onCardMicqueue(const pb::CardMicqueueNotify* notice);

  // Run when flowers are switched on (the navigation controller's 10-second timer) and when the
  // bubble of the give-flower button must be redrawn.
  std::function<void()> startFlowerTimer;
  std::function<void()> redrawBubble;

  std::int32_t flowerFunctionEnable = kNotReported;
  std::int32_t flowerCurrentChannelSid = 0;
  std::int32_t micqueue_uid = 0;
  std::int32_t micqueue_flower_count = 0;
  std::int32_t user_current_count = 0;
  std::int32_t user_grown_period = 300;
  std::int32_t user_max_count = 0;
  std::int32_t user_remain_time = 300;
  std::int64_t timeInterval_get_user_current_count = 0;  // growth start, seconds since 1970
  std::string levelImageStr;

 private:
  std::int64_t now() const;
  std::shared_ptr<Clock> clock_;
};

}  // namespace zorva::channel
