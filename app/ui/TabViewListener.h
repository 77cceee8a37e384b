#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "service/contacts/PhoneBook.h"

namespace zorva {
class DBTUser_UI;
class ImBiz;
class SwitchableScreen;
}

namespace zorva::app {

class KickOffPrompt;
class TabViewController;
class UserInfoRegistry;

// The home screen's always-present listener of the messaging core: the login answer, unread
// changes (badges) and the answers of profile, remark, portrait, buddy and blacklist requests,
// reported as toasts. Main thread.
class TabViewListener : public ImBizNotificationToUIDelegate {
 public:
  static constexpr const char* kOnlineText = "iPhone在线";
  // The account database's parameter holding the bound phone number ("" when none).
  static constexpr const char* kPhoneBindParam = PhoneBook::kBoundPhoneParam;
  // The type of the add-buddy statistic sent for each answer to an add-buddy request.
  static constexpr std::int32_t kAddFriendAnswered = 2;

  TabViewListener(std::weak_ptr<TabViewController> tabs, ImBiz& biz, UserInfoRegistry& user);
  // The home screen goes with the client: it stops listening to the core (which outlives it).
  ~TabViewListener() override;
  TabViewListener(const TabViewListener&) = delete;
  TabViewListener& operator=(const TabViewListener&) = delete;
  // Registers for its uris with the core.
  static std::shared_ptr<TabViewListener> attach(std::weak_ptr<TabViewController> tabs, ImBiz& biz,
                                                 UserInfoRegistry& user);

  // The prompt after the service logged the account out (none: such events are ignored).
  void setKickOffPrompt(std::shared_ptr<KickOffPrompt> prompt) { kickOff_ = std::move(prompt); }

  // The group whose chat is open (0: none), and the sound of a first unread group message.
  void setActiveColonyId(std::function<std::int32_t()> activeColonyId) { activeColonyId_ = std::move(activeColonyId); }
  // The user shown as "me" (the published application delegate's by default).
  void setLoginUser(std::function<std::shared_ptr<DBTUser_UI>()> loginUser) { loginUser_ = std::move(loginUser); }
  // The application delegate's refresh of every unread count (the tab badges and the channel
  // grid's), which the login answer and the group notices ask for (the published delegate's by
  // default).
  void setRefreshUnreadMsg(std::function<void()> refresh) { refreshUnreadMsg_ = std::move(refresh); }

  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;

 private:
  // The buddy tab's screen, for its status line (refreshIndicator) and redraw (refreshFriendView).
  SwitchableScreen* friendsTab() const;
  void refreshUnreadMsg();
  void addBuddyAnswer(std::int32_t result);
  void bindMobileAnswer(std::int32_t result, const BizDataArray& data);
  void loginEvent(std::int32_t event, const BizDataArray& data);
  void colonyMessage(const BizDataArray& data);
  void myInfoUpdated(std::int32_t result);

  std::weak_ptr<TabViewController> tabs_;
  ImBiz& biz_;
  UserInfoRegistry& user_;
  std::shared_ptr<KickOffPrompt> kickOff_;
  std::function<std::int32_t()> activeColonyId_;
  std::function<std::shared_ptr<DBTUser_UI>()> loginUser_;
  std::function<void()> refreshUnreadMsg_;
};

}  // namespace zorva::app
