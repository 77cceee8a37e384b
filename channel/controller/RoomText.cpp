// The room's sub-channels (entry checks, the password dialog, the change request, the sub-channel
// and member lists) and its public text, per sub-channel, with sender names filled in late.
#include <algorithm>

#include <fmt/format.h>

#include "channel/controller/RoomController.h"
#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"

namespace zorva::channel {

void RoomController::clickJoinSubChannel(std::int32_t sid) {
  if (sid == channel_->currentSid()) return;
  const auto own = port_->roleOf(myUid());
  const auto myRole = port_->effectiveRole(own.get(), sid);
  const auto top = port_->subchannel(channel_->topSid());
  const auto sub = port_->subchannel(sid);
  if (top && top->sid == sid && top->topAccessLimit && myRole <= 99) {
    port_->showWarning("当前设置不允许游客或嘉宾进入顶级频道");
  } else if (sub && sub->is_protect && myRole <= kRoleMember) {
    inputPassword(sid);
  } else {
    joinSubChannelSid(sid, std::nullopt);
  }
}

bool RoomController::canJoinSubChannel(std::int32_t sid) {
  const auto topSid = channel_->topSid();
  if (sid == topSid) return true;
  const auto top = port_->subchannel(topSid);
  if (top && top->sub_member_only) {
    const auto own = port_->roleOf(myUid());
    // The role is looked up with the channel's short id standing for the top channel's: the top
    // channel's own short id is never assigned (it reads 0), so a member whose role is filed under
    // the short id would be refused a members-only sub-channel.
    if (port_->effectiveRole(own.get(), topSid) <= 65) {
      port_->showWarning("你没有进入这个频道的权限");
      return false;
    }
  }
  return true;
}

std::string RoomController::typedPasswordKey(std::int32_t sid) { return fmt::format("inputOfSid_{}", sid); }

std::string RoomController::correctPasswordKey(std::int32_t sid) { return fmt::format("correctOfSid_{}", sid); }

void RoomController::inputPassword(std::int32_t sid) {
  tempJoinSid_ = sid;
  withView([sid](RoomView& v) { v.showPasswordDialog(sid); });
}

void RoomController::passwordDialogAnswer(int index, const std::optional<std::string>& text) {
  if (index != 1) {
    tempJoinSid_ = 0;
    return;
  }
  if (!text || text->empty()) {
    inputPassword(tempJoinSid_);
    return;
  }
  // A password typed anew: the one accepted before is forgotten, the new one is kept until the
  // service answers.
  port_->removeAttr(correctPasswordKey(tempJoinSid_));
  port_->setTextAttr(typedPasswordKey(tempJoinSid_), *text);
  joinSubChannelSid(tempJoinSid_, *text);
}

void RoomController::joinSubChannelSid(std::int32_t sid, const std::optional<std::string>& password) {
  if (!port_->loginedSuccess()) {
    port_->showWarning("你还处于未登录状态，无法切换子频道");
    return;
  }
  // Only whether a password goes with the change is logged, never the password itself: the log
  // is kept on disk and sent with feedback, so the sub-channel's secret would leak with it. The
  // console line below keeps it out too: a console is read over the user's shoulder and captured
  // with a run's output.
  Utils::logf(LogModule::kChannel, LogLevel::kDebug, "current sid = {}   joinSubChannelSid  {}    {}",
              channel_->currentSid(), sid, password ? "(given)" : "(null)");
  addSplashText(std::nullopt);
  lastPassword_ = password;
  nav_->passwordIsRight = false;
  nav_->lastPasswordSubChannelId = sid;
  std::optional<std::string> sent = password;
  // A password the service accepted for this sub-channel before goes without asking.
  if (auto accepted = port_->textAttr(correctPasswordKey(sid))) sent = std::move(accepted);
  Utils::consoleLog(fmt::format("newSid = |{}|  pwd = |{}|", sid, sent ? "(given)" : "(null)"));
  port_->changeSubChannel(sid, sent);
}

// The tree and the member list are asked for through the pacer, not on every call: the pages call
// these on every redraw (once a second and more), and a request per call would flood the service
// with the same question while its answer is on the way. An unanswered ask is never dropped: it
// goes on at the pacer's longest pause, or a lost answer would leave the list empty for good.
std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> RoomController::getCurrentSubChannelArray() {
  switch (port_->subChannelGetState()) {
    case 3:
    case 4:
      return port_->subChannelArray(channel_->topSid()).value_or(std::vector<std::shared_ptr<DBTSubchannel>>{});
    case 2: {
      std::weak_ptr<RoomController> self = weak_from_this();
      asks_.ask(
          "names", [port = port_] { port->querySubChannelNames(port->subChannelsWithoutNames()); },
          [self] {
            if (auto room = self.lock()) room->subChannelListWentOverdue();
          });
      return std::nullopt;
    }
    case 0:
      if (channelType_ == 0) {
        std::weak_ptr<RoomController> self = weak_from_this();
        asks_.ask(
            "allSubs", [port = port_] { port->queryAllSubChannels(); },
            [self] {
              if (auto room = self.lock()) room->subChannelListWentOverdue();
            });
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

bool RoomController::getCurrentMajiaList() {
  const auto cur = channel_->currentSid();
  if (cur == 0) return false;
  if (port_->hasMemberList(cur)) {
    asks_.answered(fmt::format("members {}", cur));
    return true;
  }
  std::weak_ptr<RoomController> self = weak_from_this();
  asks_.ask(
      fmt::format("members {}", cur), [port = port_, cur] { port->querySubChannelUserList(cur); },
      [self] {
        if (auto room = self.lock()) room->memberListWentOverdue();
      });
  return false;
}

// Paced like the lists: the mode label and the queue panel ask on every redraw. An unanswered
// detail goes on being asked at the longest pause; it is never dropped, or the label would stay
// empty until the next join.
void RoomController::queryChannelDetail(std::int32_t sid) {
  if (sid <= 0) return;
  asks_.ask(fmt::format("detail {}", sid), [port = port_, sid] { port->querySubChannelDetail(sid); });
}

void RoomController::askMemberRecord(std::int32_t uid) {
  if (hasRecords(uid)) {
    asks_.answered(fmt::format("info {}", uid));
    return;
  }
  asks_.ask(fmt::format("info {}", uid), [port = port_, uid] { port->queryChannelUserInfo({uid}); });
}

bool RoomController::subChannelListOverdue() const { return asks_.overdue("allSubs") || asks_.overdue("names"); }

bool RoomController::memberListOverdue() const {
  return asks_.overdue(fmt::format("members {}", channel_->currentSid()));
}

void RoomController::subChannelListWentOverdue() { withView([](RoomView& v) { v.refreshSubChannelView(); }); }

void RoomController::memberListWentOverdue() { withView([](RoomView& v) { v.refreshMajiaView(); }); }

void RoomController::askListsAgain() {
  asks_.answered("allSubs");
  asks_.answered("names");
  asks_.answered(fmt::format("members {}", channel_->currentSid()));
}

void RoomController::onMemberList(std::int32_t result, const BizDataArray& data) {
  if (result == 1 || result == 2 || result != channel_->currentSid()) return;
  // An answer the store did not keep (for a sub-channel outside the channel it holds) leaves the
  // question paced: answered, the redraw that follows would ask again at once, and again after
  // that answer, without end.
  if (!port_->hasMemberList(result)) {
    Utils::logf(LogModule::kChannel, LogLevel::kWarning, "room: member list of {} answered but not kept", result);
    return;
  }
  asks_.answered(fmt::format("members {}", result));
  std::vector<std::int32_t> uids;
  for (const auto& item : data) {
    if (const auto* m = std::any_cast<std::shared_ptr<ChannelMember>>(&item); m && *m) uids.push_back((*m)->uid);
  }
  removeUidInSentDic(uids);
  withView([](RoomView& v) { v.refreshMajiaView(); });
}

void RoomController::followTextSubchannel() {
  const auto cur = channel_->currentSid();
  if (cur == textSid_) return;
  if (hasTextOf(textSid_)) textLeftAt_[textSid_] = ++textLeaves_;
  textLeftAt_.erase(cur);
  textSid_ = cur;
}

std::deque<TextInPubType>& RoomController::linesOf(std::map<std::int32_t, std::deque<TextInPubType>>& lists,
                                                    std::int32_t sid) {
  auto found = lists.find(sid);
  if (found != lists.end()) return found->second;
  followTextSubchannel();
  // The lists of the sub-channel left longest ago go first when too many are kept, never the
  // current one's. A list whose leave was never noted counts as the oldest.
  while (lists.size() >= kMaxTextSubchannels) {
    const auto cur = channel_->currentSid();
    auto victim = lists.end();
    std::uint64_t oldest = 0;
    for (auto it = lists.begin(); it != lists.end(); ++it) {
      if (it->first == cur) continue;
      const auto left = textLeftAt_.find(it->first);
      const std::uint64_t at = left == textLeftAt_.end() ? 0 : left->second;
      if (victim == lists.end() || at < oldest) {
        victim = it;
        oldest = at;
      }
    }
    if (victim == lists.end()) break;
    const auto gone = victim->first;
    lists.erase(victim);
    if (!hasTextOf(gone)) textLeftAt_.erase(gone);
  }
  return lists[sid];
}

void RoomController::pubTextFromServer(TextInPubType line) {
  if (!flagOfShowText_) return;
  const auto cur = channel_->currentSid();
  if (static_cast<std::int32_t>(line.channelId) != cur) return;
  followTextSubchannel();
  const bool own = static_cast<std::int32_t>(line.uid) == myUid();
  std::optional<std::string> name;
  if (own || line.category != TextInPubType::kSpoken) {
    name = line.name;
  } else if (const auto member = port_->memberOf(static_cast<std::int32_t>(line.uid))) {
    name = member->nickname;
  }
  if (name || own || line.category != TextInPubType::kSpoken) {
    line.name = name;
    auto& shown = linesOf(dicOfChannelMessage_, cur);
    shown.push_back(std::move(line));
    while (shown.size() > kMaxShownLines) shown.pop_front();
    sendTextInPub(own);
    return;
  }
  auto& waiting = linesOf(dicOfNotSentMessage_, cur);
  const auto uid = static_cast<std::int32_t>(line.uid);
  waiting.push_back(std::move(line));
  while (waiting.size() > kMaxWaitingLines) waiting.pop_front();
  askMembers(uid);
}

void RoomController::sendTextInPub(bool own) {
  withView([own](RoomView& v) { v.addNewText(own); });
}

// Every line of an unknown sender asks for his record, so a lost answer is made good by his next
// line. The asks of one main-loop turn go out together, each uid once: a burst of lines (a busy
// channel, the backlog after a join) would otherwise flood the service with one request per line.
void RoomController::askMembers(std::int32_t uid) {
  if (std::find(sendersToAsk_.begin(), sendersToAsk_.end(), uid) != sendersToAsk_.end()) return;
  sendersToAsk_.push_back(uid);
  if (sendersToAsk_.size() > 1) return;
  std::weak_ptr<RoomController> self = weak_from_this();
  port_->performAfter("flushMemberAsks", 0, [self] {
    if (auto room = self.lock()) room->flushMemberAsks();
  });
}

void RoomController::flushMemberAsks() {
  if (sendersToAsk_.empty()) return;
  port_->queryChannelUserInfo(sendersToAsk_);
  sendersToAsk_.clear();
}

void RoomController::onSessionUserChanged(const ChannelMember& member) {
  const auto cur = channel_->currentSid();
  auto found = dicOfNotSentMessage_.find(cur);
  if (found != dicOfNotSentMessage_.end()) {
    auto& waiting = found->second;
    bool named = false;
    for (auto it = waiting.begin(); it != waiting.end();) {
      if (static_cast<std::int32_t>(it->uid) != member.uid || it->name) {
        ++it;
        continue;
      }
      it->name = member.nickname;
      named = true;
      if (flagOfShowText_) {
        auto& shown = linesOf(dicOfChannelMessage_, cur);
        shown.push_back(std::move(*it));
        while (shown.size() > kMaxShownLines) shown.pop_front();
      }
      it = waiting.erase(it);
    }
    if (named) sendTextInPub(false);
  }
  if (member.uid == myUid()) withView([](RoomView& v) { v.refreshSubViews(); });
}

const std::deque<TextInPubType>* RoomController::getTextAry() const {
  const auto found = dicOfChannelMessage_.find(channel_->currentSid());
  return found == dicOfChannelMessage_.end() ? nullptr : &found->second;
}

std::deque<TextInPubType>* RoomController::textAryForPage() {
  const auto found = dicOfChannelMessage_.find(channel_->currentSid());
  return found == dicOfChannelMessage_.end() ? nullptr : &found->second;
}

const std::deque<TextInPubType>* RoomController::getNotSentTextAry() const {
  const auto found = dicOfNotSentMessage_.find(channel_->currentSid());
  return found == dicOfNotSentMessage_.end() ? nullptr : &found->second;
}

}  // namespace zorva::channel
