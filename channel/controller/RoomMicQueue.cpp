// The room's microphone queue: the service's queue record, the displayed list of queue members and
// speakers, the turn clock with its muted spans, the requests for missing member records, and the
// queue notices.
#include <algorithm>

#include <fmt/format.h>
#include <any>

#include "channel/controller/RoomController.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "protocol/envelope/ZProto.pb.h"

namespace zorva::channel {
namespace {

constexpr std::int32_t kQueueStyle = 2;

// The fields the queue notices share, read from whichever notice arrived.
struct QueueNotice {
  std::int32_t channelId = 0;
  std::int32_t uid = 0;
  std::vector<std::int32_t> uids;
  std::int32_t time = 0;
  bool isMute = false;
  bool isDown = false;
  std::optional<bool> isDisable;
  const pb::SessionMicqueueInfo* queue = nullptr;
};

QueueNotice withIds(std::uint32_t channelId, std::uint32_t uid) {
  QueueNotice n;
  n.channelId = static_cast<std::int32_t>(channelId);
  n.uid = static_cast<std::int32_t>(uid);
  return n;
}

template <class M>
std::vector<std::int32_t> uidsOf(const M& m) {
  return {m.uids().begin(), m.uids().end()};
}

std::optional<QueueNotice> readNotice(std::int32_t uri, const std::any& item) {
  QueueNotice n;
  switch (uri) {
    case pb::ZProto_TypeSessionMicqueueDisable:
      if (auto* m = std::any_cast<pb::SessionMicqueueDisable>(&item)) {
        n.channelId = static_cast<std::int32_t>(m->channelid());
        if (m->has_isdisable()) n.isDisable = m->isdisable();
        return n;
      }
      break;
    case pb::ZProto_TypeSessionMicqueueDrag:
      if (auto* m = std::any_cast<pb::SessionMicqueueDrag>(&item)) return withIds(m->channelid(), m->uid());
      break;
    case pb::ZProto_TypeSessionMicqueueLeave:
      if (auto* m = std::any_cast<pb::SessionMicqueueLeave>(&item)) {
        n.channelId = static_cast<std::int32_t>(m->channelid());
        n.uids = uidsOf(*m);
        return n;
      }
      break;
    case pb::ZProto_TypeSessionMicqueueJoin:
      if (auto* m = std::any_cast<pb::SessionMicqueueJoin>(&item)) {
        n.channelId = static_cast<std::int32_t>(m->channelid());
        n.uids = uidsOf(*m);
        return n;
      }
      break;
    case pb::ZProto_TypeSessionMicqueueKick:
      if (auto* m = std::any_cast<pb::SessionMicqueueKick>(&item)) return withIds(m->channelid(), m->uid());
      break;
    case pb::ZProto_TypeSessionMicqueueKickAll:
      if (auto* m = std::any_cast<pb::SessionMicqueueKickAll>(&item)) return withIds(m->channelid(), 0);
      break;
    case pb::ZProto_TypeSessionMicqueueDoubleTime:
      if (auto* m = std::any_cast<pb::SessionMicqueueDoubleTime>(&item)) {
        n.channelId = static_cast<std::int32_t>(m->channelid());
        n.uid = static_cast<std::int32_t>(m->uid());
        n.time = static_cast<std::int32_t>(m->time());
        return n;
      }
      break;
    case pb::ZProto_TypeSessionMicqueueMute:
      if (auto* m = std::any_cast<pb::SessionMicqueueMute>(&item)) {
        n.channelId = static_cast<std::int32_t>(m->channelid());
        n.uid = static_cast<std::int32_t>(m->uid());
        n.isMute = m->ismute();
        n.time = static_cast<std::int32_t>(m->time());
        return n;
      }
      break;
    case pb::ZProto_TypeSessionMicqueueMove:
      if (auto* m = std::any_cast<pb::SessionMicqueueMove>(&item)) {
        n.channelId = static_cast<std::int32_t>(m->channelid());
        n.uid = static_cast<std::int32_t>(m->uid());
        n.isDown = m->isdown();
        return n;
      }
      break;
    case pb::ZProto_TypeSessionMicqueueTurn:
      if (auto* m = std::any_cast<pb::SessionMicqueueTurn>(&item)) {
        n.channelId = static_cast<std::int32_t>(m->channelid());
        n.uid = static_cast<std::int32_t>(m->uid());
        n.time = static_cast<std::int32_t>(m->time());
        return n;
      }
      break;
    case pb::ZProto_TypeSessionMicqueueTimeout:
      if (auto* m = std::any_cast<pb::SessionMicqueueTimeout>(&item)) return withIds(m->channelid(), m->uid());
      break;
    case pb::ZProto_TypeSessionMicqueueTop:
      if (auto* m = std::any_cast<pb::SessionMicqueueTop>(&item)) return withIds(m->channelid(), m->uid());
      break;
    case pb::ZProto_TypeSessionMicqueueNotify:
      if (auto* m = std::any_cast<pb::SessionMicqueueListNotify>(&item)) {
        n.channelId = static_cast<std::int32_t>(m->channelid());
        n.queue = &m->micqueueinfo();
        return n;
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

bool contains(const std::vector<std::int32_t>& list, std::int32_t uid) {
  return std::find(list.begin(), list.end(), uid) != list.end();
}

}  // namespace

std::int64_t RoomController::nowMs() { return port_->uptimeMs(); }

int RoomController::foundUidInMicqueueInfo(std::int32_t uid) const {
  if (!micqueueInfo_) return -1;
  const auto& list = micqueueInfo_->mutableUidsList;
  const auto at = std::find(list.begin(), list.end(), uid);
  return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

int RoomController::foundUidInMaixuArray(std::int32_t uid) const {
  for (std::size_t i = 0; i < maixuArray_.size(); ++i) {
    if (maixuArray_[i].member && maixuArray_[i].member->uid == uid) return static_cast<int>(i);
  }
  return -1;
}

void RoomController::setMuteTimeToNow() { startMuteTime_ = nowMs(); }

// The first in line changed: a fresh turn (a muted queue counts its mute from now).
void RoomController::restartTurnClock() {
  timeOfGetMicqueuInfo_ = nowMs();
  if (micqueueInfo_ && micqueueInfo_->isMute) setMuteTimeToNow();
}

void RoomController::addUidToMicqueueInFirst(std::int32_t uid) {
  removeMaixuInAll(uid);
  if (!micqueueInfo_) micqueueInfo_.emplace();
  auto& list = micqueueInfo_->uidsList();
  list.insert(list.begin(), uid);
  restartTurnClock();
}

void RoomController::addUidToMicqueue(std::int32_t uid) {
  removeMaixuInAll(uid);
  if (!micqueueInfo_) micqueueInfo_.emplace();
  if (micqueueInfo_->uidsList().empty()) {
    addUidToMicqueueInFirst(uid);
  } else {
    micqueueInfo_->uidsList().push_back(uid);
  }
}

void RoomController::removeMaixuMemberInMicqueue(std::int32_t uid) {
  if (!micqueueInfo_) return;
  auto& list = micqueueInfo_->uidsList();
  if (!list.empty() && list.front() == uid) restartTurnClock();
  list.erase(std::remove(list.begin(), list.end(), uid), list.end());
}

void RoomController::removeMaixuMember(std::int32_t uid) {
  const int at = foundUidInMaixuArray(uid);
  if (at >= 0) maixuArray_.erase(maixuArray_.begin() + at);
}

void RoomController::removeMaixuInAll(std::int32_t uid) {
  removeMaixuMemberInMicqueue(uid);
  removeMaixuMember(uid);
}

void RoomController::removeFirstMaixuBaby() {
  if (maixuArray_.empty()) return;
  maixuArray_.erase(maixuArray_.begin());
  if (!micqueueInfo_) return;
  auto& list = micqueueInfo_->uidsList();
  if (!list.empty()) list.erase(list.begin());
  if (!list.empty()) restartTurnClock();
}

void RoomController::moveMaixuUid(std::int32_t uid, bool down) {
  const int i = foundUidInMicqueueInfo(uid);
  if (i < 0) return;
  auto& list = micqueueInfo_->uidsList();
  const auto at = static_cast<std::size_t>(i);
  if (down) {
    if (at + 1 >= list.size()) return;
    std::swap(list[at], list[at + 1]);
  } else if (i == 1) {
    addUidToMicqueueInFirst(uid);
  } else if (i > 1) {
    std::swap(list[at], list[at - 1]);
  }
}

void RoomController::removeAllMaixu() {
  if (micqueueInfo_) micqueueInfo_->uidsList().clear();
  removeAllMaixuArray();
}

void RoomController::removeAllMaixuArray() { maixuArray_.clear(); }

void RoomController::mikeBaby(std::int32_t uid, std::int32_t sid, bool online) {
  if (auto view = view_.lock()) view->mikeBaby(uid, sid, online);
}

bool RoomController::hasRecords(std::int32_t uid) { return port_->memberOf(uid) && port_->roleOf(uid); }

bool RoomController::maixuUidArrayDo() {
  if (!micqueueInfo_) return true;
  std::vector<std::int32_t> missing;
  for (const auto uid : micqueueInfo_->uidsList()) {
    if (hasRecords(uid)) continue;
    missing.push_back(uid);
    maixuSendRequestDic_.insert(uid);
  }
  if (!missing.empty()) port_->queryChannelUserInfo(missing);
  return missing.empty();
}

bool RoomController::addAllMemberToMaixuInData() {
  if (!micqueueInfo_) return false;
  const auto& list = micqueueInfo_->uidsList();
  if (!maixuSendRequestDic_.empty() && !list.empty()) return false;
  for (const auto uid : list) {
    if (!hasRecords(uid)) return false;
  }
  // A trace below the log's levels (the fixed filter keeps it out, as every room trace).
  Utils::log(LogModule::kChannel, LogLevel::kDebug, "maixuArray removeAllObjects");
  maixuArray_.clear();
  for (const auto uid : list) addMember(port_->memberOf(uid), port_->roleOf(uid), false);
  followQueueSpeaker();
  return true;
}

// The speaker's name used to change only when the room's screen heard a new voice, and that screen
// stands still while it is away: the channel bar named a speaker long gone. It follows the queue as
// the service changes it: the first in line, nobody once the queue is empty. In free speech the
// voices heard name the speaker, not the queue.
void RoomController::followQueueSpeaker() {
  const auto sub = port_->subchannel(channel_->currentSid());
  if (sub && sub->style != kQueueStyle) return;
  const std::string name =
      !maixuArray_.empty() && maixuArray_.front().member ? maixuArray_.front().member->nickname : std::string();
  if (name != currMikeBabyName_) setNewMikeBaby(name);
}

void RoomController::addAllMemberToMaixu() {
  if (addAllMemberToMaixuInData()) withView([](RoomView& v) { v.refreshMikeBaby(true); });
}

void RoomController::addMember(const std::shared_ptr<ChannelMember>& member, const std::shared_ptr<ChannelRole>& role,
                               bool speaking) {
  if (!member || !role) return;
  const int i = foundUidInMaixuArray(member->uid);
  QueueEntry entry{member, role, speaking, i >= 0 && maixuArray_[static_cast<std::size_t>(i)].originalInMaixuBeforeAddSpeaking};
  if (i < 0 && !speaking) entry.originalInMaixuBeforeAddSpeaking = true;
  if (speaking) {
    const auto sub = port_->subchannel(channel_->currentSid());
    if (sub && sub->style != kQueueStyle) {
      if (i >= 0) maixuArray_.erase(maixuArray_.begin() + i);
      maixuArray_.insert(maixuArray_.begin(), std::move(entry));
    } else if (i >= 0) {
      maixuArray_[static_cast<std::size_t>(i)] = std::move(entry);
    }
    return;
  }
  if (i < 0) maixuArray_.push_back(std::move(entry));
}

void RoomController::insertUidAryToFirst(const std::vector<std::int32_t>& uids) {
  for (const auto uid : uids) {
    const int at = foundUidInMaixuArray(uid);
    if (at >= 0) {
      maixuArray_[static_cast<std::size_t>(at)].isSpeaking = true;
    } else if (!hasRecords(uid)) {
      askMemberRecord(uid);
    }
  }
}

void RoomController::changeToNotSpeak(bool notSpeaking) {
  const int at = foundUidInMaixuArray(myUid());
  if (at < 0) return;
  maixuArray_[static_cast<std::size_t>(at)].isSpeaking = !notSpeaking;
  withView([](RoomView& v) { v.refreshMaixuTableView(); });
}

void RoomController::removeSpeakingUserNotInMaixu() {
  std::erase_if(maixuArray_, [](const QueueEntry& e) { return !e.originalInMaixuBeforeAddSpeaking; });
}

void RoomController::removeSpeakingUserStateInMaixu() {
  for (auto& entry : maixuArray_) entry.isSpeaking = false;
}

void RoomController::removeSelfSpeakingUserNotInMaixu() {
  const auto me = myUid();
  std::erase_if(maixuArray_, [me](const QueueEntry& e) {
    return !e.originalInMaixuBeforeAddSpeaking && e.member && e.member->uid == me;
  });
}

bool RoomController::refreshSelfSpeaking() {
  const auto dropSelf = [this] {
    removeSelfSpeakingUserNotInMaixu();
    changeToNotSpeak(true);
    alreadyAddSelfToMike = false;
    withView([](RoomView& v) { v.refreshMikeBaby(true); });
  };
  // While channel voice is off for a recording the entries stay as they are.
  if (port_->channelVoiceTurnedOff()) return true;
  // The microphone open but silent: the own entry goes until the voice comes back.
  if (!port_->voiceDetected()) {
    dropSelf();
    if (!port_->speaking()) return false;
    return true;
  }
  if (!alreadyAddSelfToMike) {
    const auto me = myUid();
    const auto member = port_->memberOf(me);
    const auto role = port_->roleOf(me);
    if (member && role) {
      alreadyAddSelfToMike = true;
      addMember(member, role, true);
      withView([](RoomView& v) { v.refreshMikeBaby(true); });
    } else if (!foundInSentDic(me)) {
      addUidToSentDic(me);
      port_->queryChannelUserInfo({me});
    }
  }
  changeToNotSpeak(false);
  if (port_->speaking()) return true;
  dropSelf();
  return false;
}

std::optional<std::string> RoomController::getMikeBabyNameOfSpeaking() const {
  for (const auto& entry : maixuArray_) {
    if (entry.isSpeaking && entry.member) return entry.member->nickname;
  }
  return std::nullopt;
}

void RoomController::setNewMikeBaby(const std::string& name) {
  currMikeBabyName_ = name;
  nav_->setNewMikeBaby(name);
}

bool RoomController::selfIsFirstInMaixuArray() {
  return !maixuArray_.empty() && maixuArray_[0].member && maixuArray_[0].member->uid == myUid();
}

bool RoomController::selfIsSecondInMaixuArray() {
  return maixuArray_.size() >= 2 && maixuArray_[1].member && maixuArray_[1].member->uid == myUid();
}

bool RoomController::selfIsManager() {
  const auto role = port_->roleOf(myUid());
  return ChannelRoleClass::isManager(role.get(), *channel_);
}

bool RoomController::canJoinMicQueue() {
  if (selfIsManager()) return true;
  if (micqueueInfo_ && micqueueInfo_->isDisable) return false;
  const auto role = port_->roleOf(myUid());
  const bool guest = ChannelRoleClass::isGuest(role.get(), *channel_);
  const auto sub = port_->subchannel(channel_->currentSid());
  if (guest && sub && sub->is_guest_limit) return sub->guest_join_mic_queue;
  return true;
}

int RoomController::getMicQueueStatus() {
  if (port_->isGuestLogin()) return 1;
  const auto sub = port_->subchannel(channel_->currentSid());
  if (!sub || sub->style != kQueueStyle) return 1;
  if (foundUidInMaixuArray(myUid()) >= 0) return 2;
  return canJoinMicQueue() ? 0 : 1;
}

void RoomController::clickMike() {
  if (port_->speaking()) {
    port_->stopSpeak();
  } else {
    port_->startSpeak();
  }
}

void RoomController::clickQueue() {
  switch (getMicQueueStatus()) {
    case 0:
      port_->joinMicQueue(channel_->currentSid());
      break;
    case 2:
      port_->leaveMicQueue(channel_->currentSid());
      break;
    default:
      break;
  }
}

void RoomController::startMute() {
  stopMute();
  if (!startMuteTime_) setMuteTimeToNow();
}

void RoomController::stopMute() {
  if (!startMuteTime_) return;
  const auto mutedSeconds = nowMs() / 1000 - *startMuteTime_ / 1000;
  if (timeOfGetMicqueuInfo_) timeOfGetMicqueuInfo_ = (*timeOfGetMicqueuInfo_ / 1000 + mutedSeconds) * 1000;
  startMuteTime_.reset();
}

std::optional<std::int64_t> RoomController::turnSecondsLeft() {
  if (!micqueueInfo_ || !timeOfGetMicqueuInfo_ || micqueueInfo_->uidsList().empty()) return std::nullopt;
  const auto until = startMuteTime_ ? *startMuteTime_ : nowMs();
  return micqueueInfo_->totalTime - (until - *timeOfGetMicqueuInfo_) / 1000;
}

void RoomController::removeUidInSentDic(const std::vector<std::int32_t>& uids) {
  for (const auto uid : uids) sentUserInfoDic_.erase(uid);
}

void RoomController::stopOwnVoice(bool affected) {
  if (!affected || !port_->speaking()) return;
  const auto v = view();
  if (!v) {
    clickMike();
    return;
  }
  // As if the user let the microphone button go: the view also stops the own-speaking clock and
  // drops the user's own speaker entry.
  v->clickMike();
  // In idle mode the button does nothing, and the user would go on speaking after the queue took
  // the microphone away: the room stops the speaking itself then.
  if (port_->speaking()) clickMike();
}

void RoomController::rebuildAndRefresh(bool refresh) {
  if (maixuUidArrayDo()) addAllMemberToMaixu();
  if (refresh) withView([](RoomView& v) { v.refreshMuteMike(); });
}

void RoomController::onQueueNotice(std::int32_t uri, const BizDataArray& data) {
  const bool disable = uri == pb::ZProto_TypeSessionMicqueueDisable;
  const auto done = [&] {
    if (disable) withView([](RoomView& v) { v.refreshMikeBaby(true); });
  };
  if (data.empty()) return done();
  const auto notice = readNotice(uri, data[0]);
  if (!notice) return done();
  const bool doubleTime = uri == pb::ZProto_TypeSessionMicqueueDoubleTime;
  if (!micqueueInfo_ && !doubleTime) micqueueInfo_.emplace();
  if (micqueueInfo_ && micqueueInfo_->sid == 0) micqueueInfo_->sid = notice->channelId;
  // Only a room whose join was answered takes its sub-channel from a notice: between a switch's quit
  // and the new join's answer, the channel just left may still send its queue notices, and one
  // taken then would make the old channel's sub-channel the new room's own.
  if (!isInChannel(channel_->currentSid()) && channel_->topSid() >= 1) channel_->setCurrentSid(notice->channelId);
  if (notice->channelId != channel_->currentSid()) return done();
  if (!micqueueInfo_) micqueueInfo_.emplace();
  auto& queue = *micqueueInfo_;
  const auto me = myUid();
  switch (uri) {
    case pb::ZProto_TypeSessionMicqueueDisable:
      if (notice->isDisable) queue.isDisable = *notice->isDisable;
      return done();
    case pb::ZProto_TypeSessionMicqueueDrag:
      if (foundUidInMicqueueInfo(notice->uid) == -1) addUidToMicqueue(notice->uid);
      return rebuildAndRefresh(true);
    case pb::ZProto_TypeSessionMicqueueLeave: {
      for (const auto uid : notice->uids) removeMaixuInAll(uid);
      stopOwnVoice(contains(notice->uids, me));
      return rebuildAndRefresh(true);
    }
    case pb::ZProto_TypeSessionMicqueueJoin:
      for (const auto uid : notice->uids) {
        if (foundUidInMicqueueInfo(uid) == -1) addUidToMicqueue(uid);
      }
      return rebuildAndRefresh(true);
    case pb::ZProto_TypeSessionMicqueueKick:
      removeMaixuInAll(notice->uid);
      stopOwnVoice(notice->uid == me);
      return rebuildAndRefresh(true);
    case pb::ZProto_TypeSessionMicqueueKickAll: {
      const bool affected = contains(queue.uidsList(), me);
      removeAllMaixu();
      stopOwnVoice(affected);
      return rebuildAndRefresh(true);
    }
    case pb::ZProto_TypeSessionMicqueueDoubleTime: {
      auto& list = queue.uidsList();
      const bool found = list.empty() || list.front() == notice->uid;
      if (list.empty()) list.push_back(notice->uid);
      if (found) {
        timeOfGetMicqueuInfo_ = (nowMs() / 1000 - (queue.totalTime - notice->time)) * 1000;
        if (queue.isMute) setMuteTimeToNow();
      }
      return rebuildAndRefresh(true);
    }
    case pb::ZProto_TypeSessionMicqueueMute:
      queue.isMute = notice->isMute;
      if (notice->isMute) {
        startMute();
        // A muted queue silences whoever speaks.
        stopOwnVoice(true);
      } else {
        stopMute();
      }
      return rebuildAndRefresh(true);
    case pb::ZProto_TypeSessionMicqueueMove:
      moveMaixuUid(notice->uid, notice->isDown);
      return rebuildAndRefresh(false);
    case pb::ZProto_TypeSessionMicqueueTurn:
      removeMaixuInAll(notice->uid);
      addUidToMicqueueInFirst(notice->uid);
      if (queue.totalTime <= 0) queue.totalTime = notice->time;
      timeOfGetMicqueuInfo_ = nowMs() - static_cast<std::int64_t>(queue.totalTime - notice->time) * 1000;
      if (queue.isMute) setMuteTimeToNow();
      return rebuildAndRefresh(true);
    case pb::ZProto_TypeSessionMicqueueTimeout:
      removeMaixuInAll(notice->uid);
      stopOwnVoice(notice->uid == me);
      return rebuildAndRefresh(true);
    case pb::ZProto_TypeSessionMicqueueTop: {
      removeMaixuInAll(notice->uid);
      auto& list = queue.uidsList();
      if (list.empty()) {
        addUidToMicqueueInFirst(notice->uid);
      } else {
        list.insert(list.begin() + 1, notice->uid);
      }
      return rebuildAndRefresh(true);
    }
    case pb::ZProto_TypeSessionMicqueueNotify: {
      Utils::log(LogModule::kChannel, LogLevel::kInfo, "ZProto_TypeSessionMicqueueNotify 麦旭回来");
      maixuSendRequestDic_.clear();
      MyMicqueueInfo fresh;
      fresh.copyFromMicqueue(*notice->queue);
      fresh.sid = notice->channelId;
      micqueueInfo_ = std::move(fresh);
      if (micqueueInfo_->isMute) startMute();
      timeOfGetMicqueuInfo_ = nowMs() - static_cast<std::int64_t>(micqueueInfo_->spendTime) * 1000;
      if (micqueueInfo_->isMute) setMuteTimeToNow();
      return rebuildAndRefresh(true);
    }
    default:
      return;
  }
}

void RoomController::onMemberRecords(const BizDataArray& data) {
  std::vector<std::shared_ptr<ChannelMember>> members;
  for (const auto& item : data) {
    if (const auto* m = std::any_cast<std::shared_ptr<ChannelMember>>(&item); m && *m) members.push_back(*m);
  }
  bool headChanged = false;
  for (std::size_t i = 0; i < maixuArray_.size() && i < 5 && !headChanged; ++i) {
    for (const auto& m : members) {
      if (maixuArray_[i].member && maixuArray_[i].member->uid == m->uid) headChanged = true;
    }
  }
  if (headChanged) withView([](RoomView& v) { v.refreshGeCi(); });
  const bool hadPending = !maixuSendRequestDic_.empty();
  std::vector<std::int32_t> uids;
  for (const auto& m : members) {
    uids.push_back(m->uid);
    asks_.answered(fmt::format("info {}", m->uid));
    onSessionUserChanged(*m);
    maixuSendRequestDic_.erase(m->uid);
  }
  removeUidInSentDic(uids);
  if (maixuSendRequestDic_.empty() && hadPending) addAllMemberToMaixu();
}

}  // namespace zorva::channel
