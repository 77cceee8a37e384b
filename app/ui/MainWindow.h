#pragma once

// The client's one window and its navigation facade: every screen lives on one navigation stack
// with a hidden bar, the home tabs at the bottom; screens are opened and closed only through the
// switchTo…/switchFrom… operations. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/ScreenRegistry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
class ImBiz;
}

namespace zorva::app {

class TabViewController;
class UserInfoRegistry;

// The one-to-one call service as the facade sees it: the peer allowed for the next outgoing call.
class PhoneCallServicePort {
 public:
  virtual ~PhoneCallServicePort() = default;
  virtual std::int32_t mAllowedPeerId() const { return allowedPeer_; }
  virtual void setMAllowedPeerId(std::int32_t uid) { allowedPeer_ = uid; }
  // Drops the call under way.
  virtual void cleanUp();

 private:
  std::int32_t allowedPeer_ = 0;
};

class MainWindow : public ui::Window, public SwitchViewPort {
  ZORVA_UI_CLASS(MainWindow, ui::Window)
 public:
  // The in-memory attributes through which the channel screens are found.
  static constexpr const char* kChannelRoomAttr = "SingleChannelController_obj";
  static constexpr const char* kChannelCategoryAttr = "macro_channelCategoryString";
  static constexpr const char* kFollowSubSidAttr = "macro_followSubSid";
  static constexpr const char* kFollowSidAttr = "macro_followSid";
  // The channel room's overlay view, removed when the channel tab is opened.
  static constexpr int kChannelRoomOverlayTag = 9876;
  // The channel that has a page of its own instead of a room.
  static constexpr std::int32_t kSpecialPageChannel = 96;
  static constexpr const char* kLoggingInText = "正在登录....";
  static constexpr const char* kPeerOfflineText = "对方不在线，你可以选择发送语音留言";

  struct Services {
    ImBiz* biz = nullptr;
    UserInfoRegistry* user = nullptr;
    ScreenRegistry screens = ScreenRegistry::withAllScreens();
    std::shared_ptr<PhoneCallServicePort> callService = std::make_shared<PhoneCallServicePort>();
    // Drops the application delegate's login user and the previous account's user cache.
    std::function<void()> dropLoginState;
  };

  explicit MainWindow(Services services);
  ~MainWindow() override;

  // The three tabs made from the screens table.
  static std::shared_ptr<TabViewController> makeTabs(const ScreenRegistry& screens);
  void setTabController(std::shared_ptr<TabViewController> tabs) { tabController_ = std::move(tabs); }
  const std::shared_ptr<TabViewController>& tabController() const { return tabController_; }
  ui::NavigationController& navigation() { return *navigation_; }
  const Services& services() const { return services_; }
  // The application delegate fills in its part once it exists.
  Services& services() { return services_; }
  // The screens table; a screen built later registers itself here.
  ScreenRegistry& screens() { return services_.screens; }
  // The search screen kept between openings until its closer runs.
  const std::shared_ptr<ui::ViewController>& searchFriendController() const { return searchFriendController_; }

  // ---- the stack
  ui::ViewController* getTopViewController() const override;
  bool isLoginViewOnTop() const override;
  void addUserToRecentGroup(std::int32_t uid, std::int32_t timestamp, std::int32_t type) override;
  void reloadRecentGroup() override;
  // Pushes the controller, or pops back to it when it is on the stack already.
  void pushView(std::shared_ptr<ui::ViewController> controller, bool animated);
  void popView(bool animated);

  // ---- basic operations
  void switchToView(std::shared_ptr<ui::ViewController> controller) override;
  void switchViewAnimated(std::shared_ptr<ui::ViewController> controller, bool animated = true) override;
  void popAndShowViewFromStack() override { popView(true); }
  void popAndShowViewFromStackNoAnimated() override { popView(false); }

  // ---- buddies, chats and search
  void switchToFriendInfoView(const std::shared_ptr<DBTUser_UI>& user) override;
  void switchToStrangerInfoView(const std::shared_ptr<DBTUser_UI>& user) override;
  void showFriendOrStrangerInfoViewByUid(std::int32_t uid) override;
  void switchToTalkView(std::int32_t uid) override;
  void switchToColonyTalkView(std::int32_t colonyId) override;
  void switchToSearchNewFriendView() override;
  void switchToSearchNewFriendByZorvaView() override;
  void switchToSearchNewFriendByPhoneView() override;
  void switchToInvitePhonebookFriendView(const PhoneBookContact& contact) override;
  void switchToBroadcastImgShow(const std::any& source, const std::any& image, const std::any& delegate) override;
  void switchToAddBuddyView(std::int32_t uid) override;
  void switchToRemarkView(std::int32_t uid) override;

  // ---- login and account
  // The first-run guide laid over the tabs (the window keeps it while it is there). A login screen
  // opened by any road takes it away: nobody signs in to sit under it.
  void setFirstRunGuide(std::shared_ptr<ui::ViewController> guide);
  const std::shared_ptr<ui::ViewController>& firstRunGuide() const { return firstRunGuide_; }
  bool dismissFirstRunGuide();
  std::shared_ptr<ui::ViewController> switchToLoginView(bool animated) override;
  void switchToRegisterView(bool animated) override;
  void switchToBindMobileView() override;
  void switchToChangePassword(bool flag) override;
  void switchToOneKeyRegOk(const Value& result) override;
  void switchToBBSView(const std::string& url, const std::string& title) override;

  // ---- tabs, channels and calls
  void switchToTabView(bool first, bool animation) override;
  void switchToFriendListView(bool animation) override;
  void switchToSelfSettingView() override;
  void switchToChannelTabView(bool first, bool animation) override;
  void switchToChannelWithSidFollowUid(std::int32_t sid, std::int32_t uid) override;
  void switchToChannelWithSidAndSubSid(std::int32_t sid, std::int32_t subSid) override;
  void switchToCallView(std::int32_t uid, bool isDial) override;
  void setMIsPhoneCallViewOnTop(bool onTop) override { mIsPhoneCallViewOnTop_ = onTop; }
  bool mIsPhoneCallViewOnTop() const { return mIsPhoneCallViewOnTop_; }

  // ---- profiles, pictures and settings
  void switchToAboutView() override;
  std::shared_ptr<ui::ViewController> switchToTakePictureView() override;
  void switchToClipPhotoAlbumView(std::int32_t pictureId) override;
  void switchToSelectGenderView(std::int32_t selectType, const std::string& selectedValue) override;
  void switchToFeedbakcView(bool attachLog) override;
  void switchToReportBadSocRecording(std::int64_t recordingId) override;
  void switchToSetPushView() override;
  void switchToSelfPhotoAlbum(const std::shared_ptr<DBTUser_UI>& user, std::int32_t index) override;
  void switchToBuddySettingView(std::int32_t uid) override;
  void switchToAntiDisturb() override;
  void switchToAntiDisturbLowestExp() override;
  void switchToAntiDisturbQuestion() override;

  // ---- overlays
  std::shared_ptr<ui::WaitingViewController> switchToWaitingView(const std::string& text,
                                                                 std::int32_t timeout) override;

  // ---- recordings
  void switchToPublishRecordView(const std::string& fileName, std::int32_t from) override;
  void switchToLocalRecordListView(std::int32_t selectedPage) override;
  void switchToMyFollowedListView(std::int32_t uid) override;
  void switchToFansList(std::int32_t uid) override;
  void switchToRecordingViewController() override;
  void switchToRecordingViewControllerOnMyTab(bool backBySwitchOrPop) override;
  void switchToHisRecordingListView(std::int32_t uid) override;
  void switchToRecordingDetailViewController(const Value& recording) override;

  // ---- closers
  void switchFromSelectGenderView() override { popAndShowViewFromStack(); }
  void switchFromSearchNewFriendByZorva() override { popAndShowViewFromStack(); }
  void switchFromSearchNewFriendByPhone() override;
  void switchFromInvitePhonebookFriend() override { popAndShowViewFromStack(); }
  void switchFromBBSView() override { popAndShowViewFromStack(); }
  void switchFromAboutView() override { popAndShowViewFromStack(); }
  void switchFromConversationView() override { popAndShowViewFromStack(); }
  void switchFromAddBuddyView() override;
  void switchFromPhotoAlbumView() override { popAndShowViewFromStack(); }
  void switchFromTakePictureView() override;
  void switchFromAntiDisturbLowestExp() override { popAndShowViewFromStack(); }
  void switchFromAntiDisturbQuestion() override { popAndShowViewFromStack(); }
  void switchFromLocalRecordListView() override { popAndShowViewFromStack(); }
  void switchFromMyFollowedListView() override { popAndShowViewFromStack(); }
  void switchFromRecordingViewController() override { popAndShowViewFromStack(); }
  void switchFromRecordingDetailViewController() override { popAndShowViewFromStack(); }

 private:
  // Makes a screen from the table (a stand-in when it is not built) and applies the set-up calls
  // that come before the push.
  std::shared_ptr<ui::ViewController> make(const std::string& className, const std::string& nibName,
                                           const std::function<void(SwitchableScreen&)>& before = {});
  // make, push animated with switchViewAnimated, then the calls that come after the push.
  std::shared_ptr<ui::ViewController> open(const std::string& className, const std::string& nibName,
                                           const std::function<void(SwitchableScreen&)>& before,
                                           const std::function<void(SwitchableScreen&)>& after = {});
  SwitchableScreen* tabScreen(int index) const;
  void selectTab(int index);
  // Steps 2 to 5 of following into a channel; false when the channel has a page of its own.
  bool openChannel(std::int32_t sid);
  // The checks before dialling; true when the call may go on (the peer is then the allowed one).
  bool allowDial(std::int32_t uid);

  Services services_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<TabViewController> tabController_;
  std::shared_ptr<ui::ViewController> searchFriendController_;
  std::shared_ptr<ui::ViewController> firstRunGuide_;
  bool mIsPhoneCallViewOnTop_ = false;
};

}  // namespace zorva::app
