#include "app/ui/TabViewListener.h"

#include <any>
#include <vector>

#include "app/delegate/AppDelegate.h"
#include "app/delegate/UserInfoRegistry.h"
#include "app/ui/KickOffPrompt.h"
#include "app/ui/TabViewController.h"
#include "widgets/SwitchViewPort.h"
#include "foundation/logging/Log.h"
#include "platform/ui/Toaster.h"
#include "platform/ui/Application.h"
#include "protocol/messages/forum/Forum.pb.h"
#include "protocol/messages/login/Login.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBCenter.h"

namespace zorva::app {
namespace {

using ui::Toaster;

// The answers that only tell success or failure: (uri, text on success, text on failure).
struct ResultToast {
  std::int32_t uri;
  const char* ok;
  const char* failed;
};
constexpr ResultToast kResultToasts[] = {
    {88, "更新好友备注成功", "更新好友备注失败"},
    {187, "更新头像成功", "更新头像失败"},
    {109, "加入黑名单成功", "加入黑名单失败"},
};

}  // namespace

TabViewListener::TabViewListener(std::weak_ptr<TabViewController> tabs, ImBiz& biz, UserInfoRegistry& user)
    : tabs_(std::move(tabs)), biz_(biz), user_(user), loginUser_([]() -> std::shared_ptr<DBTUser_UI> {
        const auto* delegate = AppDelegate::getStaticSwitchViewController();
        return delegate ? delegate->loginUser() : nullptr;
      }),
      refreshUnreadMsg_([] {
        if (auto* delegate = AppDelegate::getStaticSwitchViewController()) delegate->refreshUnreadMsg();
      }) {}

TabViewListener::~TabViewListener() {
  Utils::log(LogModule::kUserList, LogLevel::kDebug, "TabViewController will dealloc,remove delegate");
  biz_.removeListener(this);
}

std::shared_ptr<TabViewListener> TabViewListener::attach(std::weak_ptr<TabViewController> tabs, ImBiz& biz,
                                                         UserInfoRegistry& user) {
  auto listener = std::make_shared<TabViewListener>(std::move(tabs), biz, user);
  biz.addProtocolListener(listener, {15, 66, 62, 77, 76, 88, 90, 187, 177, 109, 190, 8, 266, 264, 261, 270, 271, 272,
                                     274, 196, 92, 249});
  return listener;
}

void TabViewListener::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  for (const auto& row : kResultToasts) {
    if (row.uri != uri) continue;
    if (result == 0) {
      Toaster::showOK(row.ok);
    } else {
      Toaster::showWarning(row.failed);
    }
    // A user put on the black list is no buddy any more: his unread messages leave the buddy tab's
    // badge, which counts the buddies' messages, as a removed buddy's do.
    if (uri == 109 && result == 0) {
      if (auto tabs = tabs_.lock()) tabs->refreshMessageCountData();
    }
    return;
  }
  switch (uri) {
    case 8:
      Utils::logf(LogModule::kUserList, LogLevel::kDebug, "LoginAck result:{}", result);
      if (result != 0) return;
      user_.setLoginProgressStatusText(kOnlineText);
      if (auto store = DBCenter::installed()) store->setNewLoginStatusText(kOnlineText);
      if (auto* friends = friendsTab()) friends->showLoginProgressStatus(kOnlineText);
      biz_.sendImGetBindMobileReq();
      refreshUnreadMsg();
      return;
    case 77:
      // One add-buddy statistic per buddy that answered the request.
      if (auto store = DBCenter::installed()) {
        for (std::size_t i = 0; i < data.size(); ++i) biz_.shell().addFriend(store->ownUid(), kAddFriendAnswered);
      }
      if (auto* friends = friendsTab()) friends->reload();
      if (auto tabs = tabs_.lock()) tabs->refreshMessageCountData();
      return;
    case 62:
    case 66:
    case 92:
    case 274:
      if (auto tabs = tabs_.lock()) tabs->refreshMessageCountData();
      return;
    case 249:
    case 264:
    case 266:
    case 270:
    case 271:
    case 272:
      refreshUnreadMsg();
      return;
    case 76:
      if (result == 1) {
        // Accepted at once: ask whether the new buddies are online.
        std::vector<std::int32_t> uids;
        for (const auto& element : data) {
          if (const auto* added = std::any_cast<ImUserNotification>(&element)) uids.push_back(added->uid);
        }
        biz_.QueryImUserStatus(uids);
      }
      addBuddyAnswer(result);
      if (auto* friends = friendsTab()) friends->reload();
      return;
    case 15:
      loginEvent(result, data);
      return;
    case 261:
      colonyMessage(data);
      return;
    case 196:
      bindMobileAnswer(result, data);
      return;
    case 90:
      if (!biz_.state.is_guest) {
        if (result == 0) {
          Toaster::showOK("修改资料成功");
        } else {
          Toaster::showWarning("修改资料失败");
        }
        // The stored own profile is read again from the service.
        if (auto store = DBCenter::installed()) {
          biz_.QueryImUserByUid({store->ownUid()});
          biz_.QueryUserDetail(store->ownUid());
        }
      }
      user_.ownProfileAnswered(result);
      myInfoUpdated(result);
      return;
    default:
      return;
  }
}

SwitchableScreen* TabViewListener::friendsTab() const {
  const auto tabs = tabs_.lock();
  if (!tabs || tabs->viewControllers().size() <= static_cast<std::size_t>(TabViewController::kFriendTab)) return nullptr;
  return dynamic_cast<SwitchableScreen*>(tabs->viewControllers()[TabViewController::kFriendTab].get());
}

void TabViewListener::myInfoUpdated(std::int32_t result) {
  const auto user = loginUser_ ? loginUser_() : nullptr;
  if (!user) return;
  if (result == 0) {
    // The changed profile is fetched again when next shown.
    user->infoFetched = user->detailFetched = user->portraitFetched = false;
    Utils::log(LogModule::kUserList, LogLevel::kDebug, "UpdateMyInfo OK!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
    return;
  }
  if (auto store = DBCenter::installed()) {
    if (auto row = store->GetUserByUid(user->userInfo.uid)) user->userInfo = std::move(*row);
  }
  Utils::log(LogModule::kUserList, LogLevel::kDebug, "UpdateMyInfo ERROR!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
}

void TabViewListener::addBuddyAnswer(std::int32_t result) {
  switch (result) {
    case 1:
    case 2:
    case 3: break;
    case 4: Toaster::showWarning("你的积分不够，不能添加他(她)为好友"); break;
    case 5: Toaster::showWarning("你回答的问题错误，不能添加他(她)为好友"); break;
    case 6: Toaster::showWarning("好友申请已经发送，等待对方审核通过"); break;
    default: Toaster::showWarning("添加好友失败。"); break;
  }
}

void TabViewListener::bindMobileAnswer(std::int32_t result, const BizDataArray& data) {
  auto store = DBCenter::installed();
  if (!store) return;
  if (result == 1) {  // no phone bound: the phone book is matched afresh
    store->WriteParam(kPhoneBindParam, std::string());
    biz_.phoneBook().clearPhoneBookContacts();
    biz_.phoneBook().readPhoneBookContacts();
  } else if (result == 0 && !data.empty()) {
    if (const auto* ack = std::any_cast<pb::GetBindMobileAck>(&data.front())) store->WriteParam(kPhoneBindParam, ack->mobile());
  }
}

void TabViewListener::loginEvent(std::int32_t event, const BizDataArray& data) {
  auto tabs = tabs_.lock();
  if (!kickOff_) return;
  if (event == 4) {
    if (tabs) kickOff_->showLoggedInElsewhere(tabs->tabBar());
  } else if (event == 3 || event == 5) {
    biz_.logout();
    std::string note;
    if (!data.empty()) {
      if (const auto* loginEvent = std::any_cast<pb::LoginEvent>(&data.front())) note = loginEvent->kicknote();
    }
    kickOff_->showAccountBlocked(event, note);
  }
}

void TabViewListener::colonyMessage(const BizDataArray& data) {
  if (data.empty()) return;
  const auto* received = std::any_cast<pb::ImForumMsgReceivedReq>(&data.front());
  if (received == nullptr) return;
  const auto colonyId = static_cast<std::int32_t>(received->forumid());
  // The open chat shows it already, while the client is in front.
  const bool open = activeColonyId_ && activeColonyId_() == colonyId;
  if (open && ui::Application::shared().applicationState() == ui::AppState::Active) return;
  if (auto store = DBCenter::installed()) {
    const std::int32_t count = store->getUnreadMsgCountForColony(colonyId);
    // The first unread line of the group sounds, through the shell's one player of bundled sounds.
    if (count == 1) biz_.shell().playVoice("message", "wav");
    store->updateUnreadMsgCount(count, colonyId);
  }
  biz_.notifyNewColonyMessagesArrived(received->msg().msgtext(), colonyId, static_cast<std::int32_t>(received->seqid()));
  if (auto tabs = tabs_.lock()) tabs->refreshMessageCountData();
}

void TabViewListener::refreshUnreadMsg() {
  if (refreshUnreadMsg_) refreshUnreadMsg_();
}

}  // namespace zorva::app
