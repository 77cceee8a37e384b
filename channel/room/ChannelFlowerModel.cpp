#include "channel/room/ChannelFlowerModel.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/files/FileOps.h"
#include "protocol/messages/channel/ChannelRoom.pb.h"

namespace zorva::channel {

ChannelFlowerModel::ChannelFlowerModel(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

std::int64_t ChannelFlowerModel::now() const {
  return std::chrono::duration_cast<std::chrono::seconds>(clock_->wallNow().time_since_epoch()).count();
}

void ChannelFlowerModel::initAllData() {
  flowerFunctionEnable = kNotReported;
  flowerCurrentChannelSid = 0;
  micqueue_uid = 0;
  micqueue_flower_count = 0;
  user_current_count = 0;
  user_grown_period = 300;
  user_max_count = 0;
  user_remain_time = 300;
  timeInterval_get_user_current_count = 0;
  levelImageStr.clear();
}

void ChannelFlowerModel::computeImageStr() {
  const std::int64_t t = now();
  if (timeInterval_get_user_current_count < 1) timeInterval_get_user_current_count = t;
  // A period below one second (a configuration the service should never send) grows nothing.
  double p = user_grown_period >= 1
                 ? static_cast<double>(t - timeInterval_get_user_current_count) / user_grown_period
                 : 0.0;
  if (p > 1) {
    p -= 1;
    ++user_current_count;
    timeInterval_get_user_current_count += user_grown_period;
    if (user_current_count > user_max_count) {
      user_current_count = user_max_count;
      timeInterval_get_user_current_count = t;
    }
  }
  if (user_current_count >= 1)
    levelImageStr = "icon_channel_hongqipao.PNG";
  else if (p < 0.2)
    levelImageStr = "icon_channel_huiqipao.PNG";
  else if (p < 0.4)
    levelImageStr = "icon_channel_qipao1.PNG";
  else if (p < 0.6)
    levelImageStr = "icon_channel_qipao2.PNG";
  else if (p < 0.8)
    levelImageStr = "icon_channel_qipao3.PNG";
  else
    levelImageStr = "icon_channel_qipao4.PNG";
}

std::string ChannelFlowerModel::getLevelImageName() {
  computeImageStr();
  return levelImageStr;
}

void ChannelFlowerModel::refreshFlowerLevel() {
  const std::string before = levelImageStr;
  computeImageStr();
  if (levelImageStr != before && redrawBubble) redrawBubble();
}

void ChannelFlowerModel::setFlowerEnable(std::int32_t state) {
  flowerFunctionEnable = state;
  if (state == kFlowersOn && startFlowerTimer) startFlowerTimer();
}

void ChannelFlowerModel::anyEnableNotificationCome() {
  if (flowerFunctionEnable == kNotReported) setFlowerEnable(kFlowersOn);
}

void ChannelFlowerModel::setUser_current_count(std::int32_t count, bool resetTime) {
  user_current_count = count;
  if (resetTime) timeInterval_get_user_current_count = now();
}

std::int32_t ChannelFlowerModel::giveFlowers(std::int32_t count) {
  const std::int32_t given = std::clamp(count, 0, std::max(user_current_count, 0));
  const bool wasFull = user_current_count >= user_max_count;
  user_current_count -= given;
  if (given > 0 && wasFull) timeInterval_get_user_current_count = now();
  return given;
}

std::int64_t ChannelFlowerModel::secondsToNextFlower() const {
  const std::int64_t grown = std::max<std::int64_t>(now() - timeInterval_get_user_current_count, 0);
  return user_grown_period - grown;
}

void ChannelFlowerModel::onAppAdded(std::int32_t currentSid) {
  initAllData();
  flowerCurrentChannelSid = currentSid;
}

void ChannelFlowerModel::onAppRemoved() { setFlowerEnable(kFlowersOff); }

void ChannelFlowerModel::onFlowerConfig(const pb::FlowerConfigNotify* notice) {
  anyEnableNotificationCome();
  if (!notice) return;
  if (notice->has_currentcount()) setUser_current_count(static_cast<std::int32_t>(notice->currentcount()), true);
  if (notice->has_grownperiod()) user_grown_period = static_cast<std::int32_t>(notice->grownperiod());
  if (notice->has_maxcount()) user_max_count = static_cast<std::int32_t>(notice->maxcount());
}

void ChannelFlowerModel::onFlowerGift() { anyEnableNotificationCome(); }

void ChannelFlowerModel::onFlowerSyncMyData(const pb::FlowerSyncMyData* notice) {
  anyEnableNotificationCome();
  if (notice) {
    if (notice->has_currentcount()) setUser_current_count(static_cast<std::int32_t>(notice->currentcount()), true);
    if (notice->has_remaintime()) {
      user_remain_time = static_cast<std::int32_t>(notice->remaintime());
      // The next flower grows in the remaining seconds.
      timeInterval_get_user_current_count = now() - (user_grown_period - user_remain_time);
    }
  }
  Utils::consoleLog(fmt::format("user_remain_time = {}", user_remain_time));
}

void ChannelFlowerModel::onFlowerChannelConfig(const pb::FlowerChannelConfigNotify* notice) {
  anyEnableNotificationCome();
  if (!notice || !notice->has_channelid() || !notice->has_isallowed()) return;
  if (static_cast<std::int32_t>(notice->channelid()) != flowerCurrentChannelSid) return;
  setFlowerEnable(notice->isallowed() ? kFlowersOn : kFlowersOff);
}

void ChannelFlowerModel::onCardMicqueue(const pb::CardMicqueueNotify* notice) {
  anyEnableNotificationCome();
  if (!notice) return;
  if (notice->has_micqueueuid()) micqueue_uid = static_cast<std::int32_t>(notice->micqueueuid());
  micqueue_flower_count = notice->has_flowercount() ? static_cast<std::int32_t>(notice->flowercount()) : 0;
}

}  // namespace zorva::channel
