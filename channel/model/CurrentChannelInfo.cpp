#include "channel/model/CurrentChannelInfo.h"

#include <fmt/format.h>

#include <cmath>

#include "channel/model/AskPacer.h"
#include "channel/model/ChannelRecords.h"
#include "foundation/files/FileOps.h"
#include "foundation/device/AccountHelpers.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/Text.h"

namespace zorva::channel {
namespace {

std::mutex g_sharedInfoLock;
std::shared_ptr<CurrentChannelInfo> g_sharedInfo;

}  // namespace

bool CurrentChannelInfo::isManager(const std::optional<ChannelRole>& role) {
  return ChannelRoleClass::isManager(role ? &*role : nullptr, *this);
}
bool CurrentChannelInfo::isGuest(const std::optional<ChannelRole>& role) {
  return ChannelRoleClass::isGuest(role ? &*role : nullptr, *this);
}

bool CurrentChannelInfo::isGuestUser() { return port_->isGuestLogin() || Utils::uidIsGuest(port_->myUid()); }

CurrentChannelInfo::CurrentChannelInfo(std::shared_ptr<ChannelModelPort> port, std::shared_ptr<Clock> clock)
    : port_(std::move(port)), clock_(std::move(clock)) {}

std::shared_ptr<CurrentChannelInfo> CurrentChannelInfo::sharePtr() {
  std::lock_guard lock(g_sharedInfoLock);
  if (!g_sharedInfo) g_sharedInfo = std::make_shared<CurrentChannelInfo>();
  return g_sharedInfo;
}

void CurrentChannelInfo::setShared(std::shared_ptr<CurrentChannelInfo> model) {
  std::lock_guard lock(g_sharedInfoLock);
  g_sharedInfo = std::move(model);
}

std::int64_t CurrentChannelInfo::now() const {
  return std::chrono::duration_cast<std::chrono::seconds>(clock_->wallNow().time_since_epoch()).count();
}

void CurrentChannelInfo::setTopSid(std::int32_t sid) {
  LockedCurrentChannelInfo::setTopSid(sid);
  Utils::consoleLog(fmt::format("topsid = {}", sid));
  if (isInChannel(sid) && port_->takeCancelledJoin()) port_->cancelJoinChannelDo();
}

void CurrentChannelInfo::setCurrentSid(std::int32_t sid) {
  LockedCurrentChannelInfo::setCurrentSid(sid);
  setFirstJoinTime(now());
}

void CurrentChannelInfo::alreadJoinChannel() {
  const auto t = now();
  std::lock_guard lock(timesLock_);
  recordForSendLogFirstTime_ = t;
  firstJoinTime_ = t;
  lastSentMsg_ = 0;
  ownRecordAsks_ = 0;
}

void CurrentChannelInfo::changesubChannel() { setLastSentMsg(0); }

void CurrentChannelInfo::minusGuajiTimeLong(std::int64_t seconds) {
  std::lock_guard lock(timesLock_);
  recordForSendLogFirstTime_ += seconds;
}

void CurrentChannelInfo::Reset() {
  LockedCurrentChannelInfo::Reset();
  port_->refreshWhenLeave();
}

int CurrentChannelInfo::prepareSendText(int length, SImInfo& info) {
  const auto sub = port_->subchannel(currentSid());
  if (!sub) return kTextMayGo;
  const auto role = port_->roleOf(port_->myUid());
  const auto t = now();
  {
    // A clock set back never blocks the user.
    std::lock_guard lock(timesLock_);
    if (t < firstJoinTime_) firstJoinTime_ = t;
    if (t < lastSentMsg_) lastSentMsg_ = t;
  }
  if (sub->deny_text != 0) return kNoText;
  if (isManager(role)) {
    setLastSentMsg(t);
    return kTextMayGo;
  }
  return prepareSendTextMember(t, length, info);
}

int CurrentChannelInfo::prepareSendTextMember(std::int64_t t, int length, SImInfo& info) {
  const auto sub = port_->subchannel(currentSid());
  if (!sub) return kTextMayGo;
  const bool guest = isGuest(port_->roleOf(port_->myUid()));
  if (sub->text_limit_mode == 2) return kNoText;
  if (sub->text_limit_mode == 3 && guest) return kNoGuestText;
  std::lock_guard lock(timesLock_);
  if (sub->is_guest_limit && guest) {
    const std::int32_t max = sub->guest_max_text;
    if (max > 0 && max < length) {
      info.maxAllowedLength = static_cast<std::uint32_t>(max);
      return kTextTooLong;
    }
    const std::int64_t wait = sub->guest_wait_time;
    if (t - firstJoinTime_ < wait * 60) {
      info.initWaitingMinutes = static_cast<std::uint32_t>(wait);
      info.waitingSeconds = static_cast<std::uint32_t>(wait * 60 + firstJoinTime_ - t);
      return kGuestMustWait;
    }
  }
  if (sub->is_text_limit && (!sub->text_limit_guest_only || guest)) {
    const std::int64_t interval = sub->text_limit_intervel;
    if (lastSentMsg_ != 0 && t - lastSentMsg_ < interval) {
      info.waitingSeconds = static_cast<std::uint32_t>(interval - (t - lastSentMsg_));
      info.intervalSeconds = static_cast<std::uint32_t>(interval);
      return kTextTooFast;
    }
    lastSentMsg_ = t;  // the send time is taken when the text is allowed
  }
  return kTextMayGo;
}

std::string CurrentChannelInfo::textRuleMessage(int code, const SImInfo& info) {
  switch (code) {
    case kTextTooLong:
      return fmt::format("注意：最多能发送{}个字符", info.maxAllowedLength);
    case kTextTooFast:
      return fmt::format("注意：对不起，频道目前限制文字聊天的速度！请{}秒后再发言。", info.waitingSeconds);
    case kGuestMustWait:
      return fmt::format("注意：管理员规定游客必须进入频道{}分钟后，才能发言！请{}分钟{}秒后再发言。",
                         info.initWaitingMinutes, info.waitingSeconds / 60, info.waitingSeconds % 60);
    case kNoGuestText:
      return "注意：此频道不允许游客发言";
    case kNoText:
      return "注意：此频道不允许发言";
    default:
      return {};
  }
}

TextInPubType CurrentChannelInfo::ownLine(const std::string& text) const {
  return TextInPubType(static_cast<std::uint32_t>(port_->myUid()), port_->myNickname(), text, port_->timeText(),
                       ui::Color::black(), static_cast<std::uint32_t>(currentSid()));
}

bool CurrentChannelInfo::sendTextOfUser(const std::string& text) {
  SImInfo info;
  const int length = static_cast<int>(zorva::text::utf16Length(text));
  const int code = prepareSendText(length, info);
  bool mayGo = true;
  switch (code) {
    case kTextTooLong:
      mayGo = length <= static_cast<int>(info.maxAllowedLength);
      break;
    case kTextTooFast:
    case kGuestMustWait:
    case kNoGuestText:
    case kNoText:
      mayGo = false;
      break;
    default:
      break;
  }
  if (!mayGo) {
    addTextToMessage(textRuleMessage(code, info));
    return false;
  }
  const std::string clean = port_->filteredOriginalString(text);
  if (!clean.empty() && port_->sendText(clean)) Utils::consoleLog("send");
  // The user's own line shows what was typed, even when nothing was left to send.
  port_->addNewTextInPub(ownLine(text));
  return true;
}

void CurrentChannelInfo::addTextToMessage(const std::string& text) {
  TextInPubType line = ownLine(text);
  line.allHeight = port_->noticeTextHeight(text) + 14;
  line.category = TextInPubType::kNotice;
  port_->addNewTextInPub(line);
}

void CurrentChannelInfo::addWarningMessage(const std::string& text) {
  TextInPubType line = ownLine(text);
  line.category = TextInPubType::kWarning;
  port_->addNewTextInPub(line);
}

void CurrentChannelInfo::openAudio() { addTextToMessage("频道声音已开启"); }
void CurrentChannelInfo::closeAudio() { addTextToMessage("频道声音已关闭"); }

void CurrentChannelInfo::openText() {
  const auto room = port_->room();
  addTextToMessage(room && room->channelType == 1 ? "聊天文字已开启" : "频道文字已开启");
}

void CurrentChannelInfo::closeText() {
  const auto room = port_->room();
  addTextToMessage(room && room->channelType == 1 ? "聊天文字已关闭" : "频道文字已关闭");
}

bool CurrentChannelInfo::checkRecorder() {
  if (isGuestUser()) return false;
  const auto sub = port_->subchannel(currentSid());
  const auto role = port_->roleOf(port_->myUid());
  if (!role) {
    // Fetch the own role again 0.01 s later; calls within the delay make one request. While the
    // record does not come, the requests are paced: the screens check several times a second, and
    // a request 0.01 s after each check, for as long as the record is missing, would flood the
    // service and the log. The pause grows with each unanswered request and then levels off; it
    // never stops, or a late record would leave the microphone refused for the rest of the join.
    const AskPacer::Rule rule;
    const auto t = clock_->now();
    std::unique_lock lock(timesLock_);
    if (ownRecordAsks_ == 0 || t >= nextOwnRecordAsk_) {
      if (ownRecordAsks_ < rule.tries) ++ownRecordAsks_;
      const auto pause = std::chrono::duration<double>(rule.firstPause * std::pow(rule.growth, ownRecordAsks_ - 1));
      nextOwnRecordAsk_ = t + std::chrono::duration_cast<Duration>(pause);
      lock.unlock();
      port_->performAfterOnce("delayQueryChannelUserInfoOfMe", 0.01,
                              [this, alive = std::weak_ptr<bool>(alive_)] {
                                if (alive.lock()) delayQueryChannelUserInfoOfMe();
                              });
    }
  } else {
    std::lock_guard lock(timesLock_);
    ownRecordAsks_ = 0;
  }
  if (!sub || sub->deny_voice != 0) return false;
  if (isManager(role)) return true;
  return checkRecorderMember();
}

bool CurrentChannelInfo::checkRecorderMember() {
  const auto sub = port_->subchannel(currentSid());
  if (!sub) return false;
  if (sub->style != 0) {
    const auto room = port_->room();
    return sub->style == 2 && room && room->selfIsFirstInMaixuArray;
  }
  return !(sub->is_guest_limit && sub->guest_no_speak && isGuest(port_->roleOf(port_->myUid())));
}

void CurrentChannelInfo::delayQueryChannelUserInfoOfMe() { port_->queryChannelUserInfo({port_->myUid()}); }

void CurrentChannelInfo::sendUsedTimeInChannel() {
  const auto t = now();
  std::int64_t used = t - recordForSendLogFirstTime();
  if (const auto room = port_->room()) {
    // The idle or offline span going on now does not count.
    if (room->guajiTime >= 2)
      used -= t - room->guajiTime;
    else if (room->startOffline >= 2)
      used -= t - room->startOffline;
  }
  const auto top = topSid();
  if (used >= 3 && isInChannel(top) && port_->myUid() >= 1) port_->channelExit(top, used, port_->channelCategory());
}

std::int64_t CurrentChannelInfo::firstJoinTime() const {
  std::lock_guard lock(timesLock_);
  return firstJoinTime_;
}
void CurrentChannelInfo::setFirstJoinTime(std::int64_t t) {
  std::lock_guard lock(timesLock_);
  firstJoinTime_ = t;
}
std::int64_t CurrentChannelInfo::lastSentMsg() const {
  std::lock_guard lock(timesLock_);
  return lastSentMsg_;
}
void CurrentChannelInfo::setLastSentMsg(std::int64_t t) {
  std::lock_guard lock(timesLock_);
  lastSentMsg_ = t;
}
std::int64_t CurrentChannelInfo::recordForSendLogFirstTime() const {
  std::lock_guard lock(timesLock_);
  return recordForSendLogFirstTime_;
}
void CurrentChannelInfo::setRecordForSendLogFirstTime(std::int64_t t) {
  std::lock_guard lock(timesLock_);
  recordForSendLogFirstTime_ = t;
}

}  // namespace zorva::channel
