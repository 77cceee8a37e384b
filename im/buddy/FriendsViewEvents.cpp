// The buddy list's answers to the messaging core: login answers and link events in the status
// line, buddy lists, user information, presence, channels, messages and group chats in the model.
#include <algorithm>

#include "foundation/device/InterfaceHelpers.h"
#include "foundation/logging/Log.h"
#include "im/buddy/FriendsViewController.h"
#include "im/buddy/Secretary.h"
#include "protocol/messages/forum/Forum.pb.h"
#include "protocol/messages/profile/Profile.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBCenter.h"

namespace zorva::im {

void FriendsViewController::buddyStatus(const pb::UserStatus& status, bool change) {
  const auto uid = static_cast<std::int32_t>(status.uid());
  auto user = host_.getUserByUID(uid);
  if (!user) {
    // Not dropped: the login's presence answer can come before the list has cached its buddies, and
    // dropping it would show every buddy offline until each changed state again (a wrong result that
    // lasts); the next build gives the kept status to the buddy it names.
    model_.keepStatus(status);
    return;
  }
  const bool online = isOnlineStatus(status);
  if (online) {
    user->lastLoginTime = 0;
  } else if (change && (!user->status || user->isOnline())) {
    // Online before, or never heard of since the login: it went offline now.
    user->lastLoginTime = host_.nowSeconds();
  }
  user->status = status;
  if (!change) return;
  auto& groups = model_.groupInfo();
  for (std::size_t i = 2; i < groups.size(); ++i) {
    if (groups[i]->reorderUser(uid, online, false, host_)) groups[i]->resetTitle(host_);
  }
}

void FriendsViewController::recentMessages(const BizDataArray& data) {
  bool added = false;
  for (const auto& element : data) {
    const auto* message = std::any_cast<ImMsgNotification>(&element);
    if (!message || !host_.getUserByUID(message->fromUid)) continue;
    model_.addUserToRecentGroup(message->fromUid, host_.nowSeconds(), 1);
    added = true;
  }
  if (added) redraw();
}

void FriendsViewController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  switch (uri) {
    case 8:
      Utils::logf(LogModule::kUserList, LogLevel::kDebug, "LoginAck result:{}", result);
      if (result == 0) {
        setStatusText(kOnline);
        host_.saveLoggedInAccount();
        if (biz_.account_just_changed) {
          biz_.account_just_changed = false;
          biz_.phoneBook().readPhoneBookContacts();
          refreshData();
        }
      } else if (result >= 3 && result <= 7) {
        auto* nav = host_.navigator();
        if (nav && !nav->isLoginViewOnTop()) nav->switchToLoginView(false);
      }
      return;
    case 229:
      if (result == 0) {
        setStatusText(kOnline);
        refreshData();
      }
      return;
    case 10:
    case 90:
      refreshSelfNickName();
      return;
    case 52:
      Utils::log(LogModule::kUserList, LogLevel::kInfo, "receive buddy list in friends view controller");
      refreshData();
      return;
    case 55:
    case 98: {  // the users' records fetched, or one user's changed record told unasked
      if (result != 0) return;
      const auto me = store_->ownUid();
      for (const auto& element : data) {
        const auto* record = std::any_cast<DBTUser>(&element);
        if (!record) continue;
        if (record->uid == me) {
          host_.setLoginUserInfo(*record);
          refreshSelfNickName();
        } else if (auto user = host_.getUserByUID(record->uid)) {
          if (user->userInfo.nickname != record->nickname || user->userInfo.remark != record->remark) user->pinyin.reset();
          user->userInfo = *record;
        } else if (record->uid > 9 && store_->IsFriend(record->uid)) {
          // A buddy whose stored record came only now (after the buddy list): the list takes it in.
          refreshData();
        }
      }
      if (host_.isTabViewOnTop()) redraw();
      return;
    }
    case 59:
      // Remarks fetched: the users the list holds take the changed ones (the rows are the store's).
      if (result == 0) {
        for (const auto& element : data) {
          const auto* record = std::any_cast<DBTUser>(&element);
          if (!record) continue;
          if (auto user = host_.getUserByUID(record->uid); user && user->userInfo.remark != record->remark) {
            user->userInfo.remark = record->remark;
            user->pinyin.reset();
          }
        }
      }
      redraw();
      return;
    case 61:
    case 65:
    case 110:
    case 260:
      redraw();
      return;
    case 66:
      Utils::log(LogModule::kUserList, LogLevel::kInfo, "received offline message");
      recentMessages(data);
      return;
    case 62:
      recentMessages(data);
      return;
    case 79:
      for (const auto& element : data) {
        if (const auto* added = std::any_cast<ImUserNotification>(&element)) {
          model_.addBuddy(added->uid, added->pid);
        }
      }
      return;
    case 88:
      if (result != 0) return;
      for (const auto& element : data) {
        const auto* notice = std::any_cast<ImUserNotification>(&element);
        if (!notice) continue;
        auto user = host_.getUserByUID(notice->uid);
        const auto stored = store_->GetUserByUid(notice->uid);
        if (!user || !stored) continue;
        user->userInfo = *stored;
        user->pinyin.reset();
      }
      return;
    case 92:
    case 109: {  // removed, or put on the black list: the user is no buddy any more
      if (result != 0) return;
      for (const auto& element : data) {
        const auto* notice = std::any_cast<ImUserNotification>(&element);
        if (!notice) continue;
        host_.removeUser(notice->uid);
        auto& groups = model_.groupInfo();
        for (std::size_t i = 2; i < groups.size(); ++i) {
          if (groups[i]->removeFirst(notice->uid)) groups[i]->resetTitle(host_);
        }
      }
      model_.reloadRecentGroup();
      // The store let the buddy go with this answer: the search field counts those left.
      refreshPlaceHolder();
      // A search standing over the list (the profile was opened from its results) is made anew from
      // the cache he left: its results held him, drawn as a pending request once his record was gone.
      if (searching()) {
        doSearch(searchField_->text());
        return;
      }
      redraw();
      return;
    }
    case 94: {
      if (result == -1) return;
      Utils::logf(LogModule::kUserList, LogLevel::kDebug, "ImUserDetailAck count:{}", data.size());
      const auto me = store_->ownUid();
      for (const auto& element : data) {
        const auto* record = std::any_cast<DBTUser>(&element);
        if (!record) continue;
        if (record->uid == me) {
          if (const auto stored = store_->GetUserByUid(me)) host_.setLoginUserInfo(*stored);
          refreshSelfNickName();
        } else if (auto user = host_.getUserByUID(record->uid)) {
          // The details may rename a listed buddy (his own record may have taken them already):
          // the cached buddy takes them, so his row and the next search use his new name.
          user->userInfo = *record;
          user->pinyin.reset();
        }
      }
      return;
    }
    case 172: {
      for (const auto& element : data) {
        if (const auto* status = std::any_cast<pb::UserStatus>(&element)) buddyStatus(*status, false);
      }
      auto& groups = model_.groupInfo();
      for (std::size_t i = 2; i < groups.size(); ++i) {
        groups[i]->resetTitle(host_);
        groups[i]->sortAll(host_);
      }
      model_.updateRecentGroupTitle();
      redraw();
      return;
    }
    case 173:
      for (const auto& element : data) {
        if (const auto* status = std::any_cast<pb::UserStatus>(&element)) buddyStatus(*status, true);
      }
      model_.updateRecentGroupTitle();
      redraw();
      return;
    case 243:
      for (const auto& element : data) {
        const auto* notice = std::any_cast<pb::ImUserChannelChanged>(&element);
        if (!notice) continue;
        auto user = host_.getUserByUID(static_cast<std::int32_t>(notice->uid()));
        if (!user) {
          model_.keepChannel(static_cast<std::int32_t>(notice->uid()), static_cast<std::int32_t>(notice->sid()), notice->description());
          continue;
        }
        user->curChannelId = static_cast<std::int32_t>(notice->sid());
        user->curChannelName = notice->description();
        redraw();
      }
      return;
    case 245: {
      for (const auto& user : host_.cachedUsers()) {
        user->curChannelId = -1;
        user->curChannelName.clear();
      }
      model_.forgetEarlyChannels();
      for (const auto& element : data) {
        const auto* answer = std::any_cast<pb::ImQueryUserChannelAck>(&element);
        if (!answer || result != 0) continue;
        for (const auto& channel : answer->channeldata()) {
          const auto sid = static_cast<std::int32_t>(channel.sid());
          if (sid == -1) continue;
          if (auto user = host_.getUserByUID(static_cast<std::int32_t>(channel.uid()))) {
            user->curChannelId = sid;
            user->curChannelName = channel.description();
          } else {
            model_.keepChannel(static_cast<std::int32_t>(channel.uid()), sid, channel.description());
          }
        }
      }
      // Every channel was cleared above, so the list is redrawn also when the answer named none.
      redraw();
      return;
    }
    case 252:
    case 270:
      model_.loadColonyData();
      return;
    case 261:
      for (const auto& element : data) {
        const auto* notice = std::any_cast<pb::ImForumMsgReceivedReq>(&element);
        if (!notice) continue;
        const auto colonyId = static_cast<std::int32_t>(notice->forumid());
        const auto colony = store_->GetColonyById(colonyId);
        if (!colony || !Utils::isFlagSet(1, colony->receive_msg_flag)) continue;
        model_.addUserToRecentGroup(colonyId, static_cast<std::int32_t>(notice->msg().sendtime()), 2);
        redraw();
      }
      return;
    case 274: {
      if (data.size() != 2) return;
      const auto* colonyId = std::any_cast<std::int32_t>(&data[0]);
      const auto* message = std::any_cast<pb::ImForumReceivedMsg>(&data[1]);
      if (!colonyId || !message) return;
      const auto colony = store_->GetColonyById(*colonyId);
      if (!colony || !Utils::isFlagSet(1, colony->receive_msg_flag)) return;
      model_.addUserToRecentGroup(*colonyId, static_cast<std::int32_t>(message->sendtime()), 2);
      redraw();
      return;
    }
    case 264:
    case 272: {
      std::int32_t colonyId = 0;
      for (const auto& element : data) {
        if (const auto* kicked = std::any_cast<pb::ImForumKickoutNotify>(&element))
          colonyId = static_cast<std::int32_t>(kicked->forumid());
        if (const auto* deleted = std::any_cast<pb::ImForumDeleteNotify>(&element))
          colonyId = static_cast<std::int32_t>(deleted->forumid());
      }
      if (auto* colonies = model_.colonySection(); colonies && colonyId != 0) {
        if (colonies->removeFirst(colonyId)) colonies->resetTitle(host_);
      }
      model_.reloadRecentGroup();
      redraw();
      return;
    }
    default:  // 15, 101: registered, nothing to do
      return;
  }
}

void FriendsViewController::serviceEventNotificationHandler(std::int32_t code) {
  switch (code) {
    case 10001:
      setStatusText(kLoggingIn);
      return;
    case 10002:
      setStatusText("无可用网络");
      host_.showWarning("没有找到可用网络，请检查网络连接");
      return;
    case 10003:
      setStatusText("连接服务器失败");
      host_.showWarning("网络连接失败，请稍后再试");
      return;
    case 10012:
      if (auto* cell = onTopSearchUserCell()) cell->setCell();
      return;
    default:
      return;
  }
}

}  // namespace zorva::im
