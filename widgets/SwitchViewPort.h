#pragma once

// The application's navigation facade as the screens of every feature see it: every screen is
// opened (switchTo…) and closed (switchFrom…) through it, so that a feature never includes another
// feature's screens. The application's main window implements it and publishes itself with
// setStaticSwitchViewController; screens reach it with getStaticSwitchViewController.

#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Value.h"

namespace zorva {

class DBTUser_UI;
struct PhoneBookContact;
namespace ui {
class Label;
class ViewController;
class WaitingViewController;
}  // namespace ui

// The setters and refreshers the facade calls on the screens it opens, in the order it calls them.
// A screen answers the ones it has; every call defaults to nothing. The facade finds them on a
// controller with dynamic_cast, so a screen only has to derive from this and override.
class SwitchableScreen {
 public:
  virtual ~SwitchableScreen() = default;

  // Common refreshers, called after the push.
  virtual void refreshData() {}
  virtual void refreshShow() {}
  virtual void reload() {}

  // Profiles, pictures and settings.
  virtual void setUserUI(const std::shared_ptr<DBTUser_UI>& /*user*/) {}
  virtual void setUserInfoUI(const std::shared_ptr<DBTUser_UI>& /*user*/) {}
  virtual void setToShowIndex(std::int32_t /*index*/) {}
  virtual void setUid(std::int32_t /*uid*/) {}
  virtual void setTakeNewPicture(bool /*on*/) {}
  virtual void setNeedToDoAction(bool /*on*/) {}
  virtual void setPictureid(std::int32_t /*pictureId*/) {}
  virtual void setSelectType(std::int32_t /*type*/) {}
  virtual void setSelectedValue(const std::string& /*value*/) {}
  virtual void setMSelLog(bool /*attachLog*/) {}
  virtual void setMReportBadSoc(bool /*on*/) {}
  virtual void setMRecordingId(std::int64_t /*recordingId*/) {}
  virtual void fetchLatestSettingFromServer() {}

  // Login and account screens.
  virtual void setMOpenedByRegisterBtn(bool /*on*/) {}
  virtual void onBtnRegisterNewUser() {}
  virtual void reloadView(bool /*flag*/) {}
  virtual void Reload(const Value& /*result*/) {}

  // Buddy, chat and search screens.
  virtual void setMFriendUid(std::int32_t /*uid*/) {}
  virtual std::int32_t mFriendUid() const { return 0; }
  virtual void setMColonyId(std::int32_t /*colonyId*/) {}
  virtual std::int32_t mColonyId() const { return 0; }
  // The title label of a chat screen, when its view has one; else setMTitleText takes the title.
  virtual ui::Label* mTitle() const { return nullptr; }
  virtual void setMTitleText(const std::string& /*title*/) {}
  virtual void setContact(const PhoneBookContact& /*contact*/) {}
  virtual void SetImg(const std::any& /*source*/, const std::any& /*image*/, const std::any& /*delegate*/) {}

  // The buddy tab: its groups and its login progress line.
  virtual void resetGroup() {}
  // The buddy tab's recent group: a conversation (type 1 buddy, 2 group) moved to its top, and a reload.
  virtual void addUserToRecentGroup(std::int32_t /*uid*/, std::int32_t /*timestamp*/, std::int32_t /*type*/) {}
  virtual void reloadRecentGroup() {}
  virtual void showLoginProgressStatus(const std::string& /*text*/) {}

  // The channel tab's root screen: its content navigator, a channel's special page, and joining.
  virtual void popContentNavigatorToRoot() {}
  virtual void shouldJoinChannel(std::int32_t /*sid*/) {}
  virtual void showNotLoginSuccess(std::int32_t /*sid*/) {}

  // Recordings screens.
  virtual void setFileName(const std::string& /*fileName*/) {}
  virtual void setFrom(std::int32_t /*origin*/) {}
  virtual void setNCurrentSelectedView(std::int32_t /*page*/) {}
  virtual void setNTableMode(std::int32_t /*mode*/) {}
  virtual void setBackBySwitchOrPop(bool /*flag*/) {}
  virtual void switchToMyButtonPressed() {}
  virtual void setRecordingInfo(const Value& /*recording*/) {}
};

// The openers and closers. Flags that the screens pass but that change nothing are kept out.
class SwitchViewPort {
 public:
  virtual ~SwitchViewPort() = default;

  // ---- basic operations
  virtual void switchToView(std::shared_ptr<ui::ViewController> controller) = 0;
  virtual void switchViewAnimated(std::shared_ptr<ui::ViewController> controller, bool animated = true) = 0;
  virtual void popAndShowViewFromStack() = 0;
  virtual void popAndShowViewFromStackNoAnimated() = 0;
  void switchToPreviousView() { popAndShowViewFromStack(); }
  void switchToPreviousViewNoAnimated() { popAndShowViewFromStackNoAnimated(); }
  virtual ui::ViewController* getTopViewController() const = 0;
  // Does nothing: several screens call it after closing.
  virtual void refreshTabView() {}
  // Whether the top screen is the login screen.
  virtual bool isLoginViewOnTop() const = 0;
  // Forwarded unchanged to the buddy tab's screen.
  virtual void addUserToRecentGroup(std::int32_t uid, std::int32_t timestamp, std::int32_t type) = 0;
  virtual void reloadRecentGroup() = 0;

  // ---- buddies, chats and search
  virtual void switchToFriendInfoView(const std::shared_ptr<DBTUser_UI>& user) = 0;
  virtual void switchToStrangerInfoView(const std::shared_ptr<DBTUser_UI>& user) = 0;
  virtual void showFriendOrStrangerInfoViewByUid(std::int32_t uid) = 0;
  virtual void switchToTalkView(std::int32_t uid) = 0;
  virtual void switchToColonyTalkView(std::int32_t colonyId) = 0;
  virtual void switchToSearchNewFriendView() = 0;
  virtual void switchToSearchNewFriendByZorvaView() = 0;
  virtual void switchToSearchNewFriendByPhoneView() = 0;
  virtual void switchToInvitePhonebookFriendView(const PhoneBookContact& contact) = 0;
  virtual void switchToBroadcastImgShow(const std::any& source, const std::any& image, const std::any& delegate) = 0;
  virtual void switchToAddBuddyView(std::int32_t uid) = 0;
  virtual void switchToRemarkView(std::int32_t uid) = 0;

  // ---- login and account
  virtual std::shared_ptr<ui::ViewController> switchToLoginView(bool animated) = 0;
  virtual void switchToRegisterView(bool animated) = 0;
  virtual void switchToBindMobileView() = 0;
  virtual void switchToChangePassword(bool flag) = 0;
  virtual void switchToOneKeyRegOk(const Value& result) = 0;
  virtual void switchToBBSView(const std::string& url, const std::string& title) = 0;

  // ---- tabs and channels
  // The first flag is accepted and has no effect.
  virtual void switchToTabView(bool first, bool animation) = 0;
  virtual void switchToFriendListView(bool animation) = 0;
  virtual void switchToSelfSettingView() = 0;
  virtual void switchToChannelTabView(bool first, bool animation) = 0;
  virtual void switchToChannelWithSidFollowUid(std::int32_t sid, std::int32_t uid) = 0;
  virtual void switchToChannelWithSidAndSubSid(std::int32_t sid, std::int32_t subSid) = 0;
  virtual void switchToCallView(std::int32_t uid, bool isDial) = 0;
  // The call screen's flag: switchToCallView sets it, the call screen clears it when it closes.
  virtual void setMIsPhoneCallViewOnTop(bool onTop) = 0;

  // ---- profiles, pictures and settings
  virtual void switchToAboutView() = 0;
  virtual std::shared_ptr<ui::ViewController> switchToTakePictureView() = 0;
  virtual void switchToClipPhotoAlbumView(std::int32_t pictureId) = 0;
  virtual void switchToSelectGenderView(std::int32_t selectType, const std::string& selectedValue) = 0;
  virtual void switchToFeedbakcView(bool attachLog) = 0;
  virtual void switchToReportBadSocRecording(std::int64_t recordingId) = 0;
  virtual void switchToSetPushView() = 0;
  virtual void switchToSelfPhotoAlbum(const std::shared_ptr<DBTUser_UI>& user, std::int32_t index) = 0;
  virtual void switchToBuddySettingView(std::int32_t uid) = 0;
  virtual void switchToAntiDisturb() = 0;
  virtual void switchToAntiDisturbLowestExp() = 0;
  virtual void switchToAntiDisturbQuestion() = 0;

  // ---- recordings
  virtual void switchToPublishRecordView(const std::string& fileName, std::int32_t from) = 0;
  virtual void switchToLocalRecordListView(std::int32_t selectedPage) = 0;
  virtual void switchToMyFollowedListView(std::int32_t uid) = 0;
  virtual void switchToFansList(std::int32_t uid) = 0;
  virtual void switchToRecordingViewController() = 0;
  virtual void switchToRecordingViewControllerOnMyTab(bool backBySwitchOrPop) = 0;
  // One user's published recordings on a page of their own.
  virtual void switchToHisRecordingListView(std::int32_t uid) = 0;
  virtual void switchToRecordingDetailViewController(const Value& recording) = 0;

  // ---- overlays
  // The wait overlay with the text, laid over the top screen's view until the caller closes it or
  // `timeout` seconds pass; the caller keeps the controller (the facade keeps none).
  virtual std::shared_ptr<ui::WaitingViewController> switchToWaitingView(const std::string& text,
                                                                         std::int32_t timeout) = 0;

  // ---- closers: each pops the top screen, animated
  virtual void switchFromSelectGenderView() = 0;
  virtual void switchFromSearchNewFriendByZorva() = 0;
  virtual void switchFromSearchNewFriendByPhone() = 0;
  virtual void switchFromInvitePhonebookFriend() = 0;
  virtual void switchFromBBSView() = 0;
  virtual void switchFromAboutView() = 0;
  virtual void switchFromConversationView() = 0;
  virtual void switchFromAddBuddyView() = 0;
  virtual void switchFromPhotoAlbumView() = 0;
  virtual void switchFromTakePictureView() = 0;
  virtual void switchFromAntiDisturbLowestExp() = 0;
  virtual void switchFromAntiDisturbQuestion() = 0;
  virtual void switchFromLocalRecordListView() = 0;
  virtual void switchFromMyFollowedListView() = 0;
  virtual void switchFromRecordingViewController() = 0;
  virtual void switchFromRecordingDetailViewController() = 0;
};

// The process-wide facade (none until the application sets it; main thread).
SwitchViewPort* getStaticSwitchViewController();
void setStaticSwitchViewController(SwitchViewPort* facade);

}  // namespace zorva
