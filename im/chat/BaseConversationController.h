#pragma once

// The chat screen: the messages of one conversation as bubbles, oldest at the top, with the input
// bar (text, smileys, pictures, voice notes) under the list and the header (title, presence line,
// channel bar, call, add-buddy and profile buttons) above it. The one-to-one screen
// (ConversationController) binds it to one peer.
//
// History is paged by message, not by position: each older page is the 25 messages stored before
// the oldest row shown, and arrivals are the peer's unread messages stored after the newest row
// shown, so sends, arrivals and deletes in between never repeat or skip a row. A voice note played
// to its end is found by its sender and message id, never by a row number.
//
// Main thread only: listener calls, notifications, the table's calls and the buttons.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "im/buddy/Secretary.h"
#include "im/chat/ChatTexts.h"
#include "platform/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Animator.h"
#include "platform/ui/GrowingTextView.h"
#include "platform/ui/SystemServices.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "store/DBBaseMessage.h"
#include "store/DBCenter.h"
#include "widgets/SwitchViewPort.h"
#include "widgets/richtext/RichTextPorts.h"

namespace zorva {
class DBTUser_UI;
class ImBiz;
struct Notification;
}  // namespace zorva

namespace zorva::ui {
class Button;
class ImageView;
class Label;
class SmileIconViewController;
class UIRecordView;
class ZRichEdit;
}  // namespace zorva::ui

namespace zorva::im {

class BuddyLookup;

class BaseConversationController : public ui::ViewController,
                                   public ImBizNotificationToUIDelegate,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ui::GrowingTextViewDelegate,
                                   public ui::ActionSheetDelegate,
                                   public ui::ImagePickerDelegate,
                                   public ui::ChatScreenHooks,
                                   public SwitchableScreen {
  ZORVA_UI_CLASS(BaseConversationController, ui::ViewController)
 public:
  // The services the screen uses; empty members are taken from the shared instances.
  struct Services {
    std::shared_ptr<ImBiz> biz;
    std::shared_ptr<DBCenter> store;
    // The buddy cache the header reads the peer's presence and channel from.
    std::shared_ptr<const BuddyLookup> buddies;
  };

  static constexpr std::int32_t kPageSize = 25;
  static constexpr double kContentHeight = 460;
  static constexpr double kHeaderHeight = 40;
  static constexpr double kToolBarHeight = 44;
  static constexpr double kChannelBarHeight = 30;
  static constexpr std::int32_t kMinTextWidth = 24;
  static constexpr std::int32_t kMaxTextWidth = 220;
  static constexpr auto kRecordLimit = std::chrono::seconds(60);
  static constexpr std::int32_t kSecretaryUid = DBCenter::kSecyUid;
  static constexpr const char* kCellIdentifier = "Cell";
  static constexpr const char* kLocalMessageAddedNotification = "kLocalMessageAddedNotification";
  static constexpr const char* kDownloadImImageNotification = "kDownloadImImageNotification";
  static constexpr const char* kDownloadImAudioNotification = "kDownloadImAudioNotification";
  static constexpr const char* kBecomeActiveNotification = "kBecomeActiveNotification";
  static constexpr const char* kBecomeInactiveNotification = "kBecomeInactiveNotification";
  // The keyboard going: the bar and the list come down in an animation of their own ("Curl").
  static constexpr double kKeyboardHideSeconds = 0.3;
  // A swiped outgoing row's parts make room for its delete button, in an animation this long.
  static constexpr double kSwipeShift = 50;
  static constexpr double kSwipeShiftSeconds = 0.2;

  explicit BaseConversationController(Services services = {}, std::string nibName = {});
  ~BaseConversationController() override;

  // ---- set up by the navigation facade before the view loads
  void setMFriendUid(std::int32_t uid) override { mFriendUid_ = uid; }
  std::int32_t mFriendUid() const override { return mFriendUid_; }
  std::int32_t mColonyId() const override { return 0; }
  ui::Label* mTitle() const override { return mTitle_.get(); }
  void setMTitleText(const std::string& title) override { mTitleText = title; }

  void loadView() override;
  void viewDidLoad() override;
  // Every appearance after the first is a return to the top of the screen stack (viewDidActive).
  void viewWillAppear(bool animated) override;
  // Back on top of the screen stack. A group screen does nothing here. A one-to-one screen decides
  // its header buttons again (setHeaderButtons; edit mode hides both) and, when the store holds no
  // message of the conversation any more while the list shows rows, empties the list: the
  // conversation was cleared on another screen.
  virtual void viewDidActive();
  // The one-to-one header: a buddy's chat offers the call, a stranger's with a pending invitation
  // neither button, any other stranger's the add button; the secretary's none.
  void setHeaderButtons();
  // The application went to the background: a recording in progress ends (and is sent).
  void shouldStopRecordVoice(const Notification& notice);
  // The application is active again: the peer's messages that arrived meanwhile are added.
  void didBecomeActive(const Notification& notice);
  // Observes the named notification from any sender until the screen goes.
  void addNotiObserver(std::function<void(const Notification&)> handler, const char* name);

  // ---- history and reading
  // Adds the next older page at the top; with scroll, the list ends at its last row.
  virtual void LoadDlgMsg(bool needScroll);
  void onLoadMoreMsg() { LoadDlgMsg(false); }
  void localReadMessage(DBTMessage& message);
  void localDisplayedAudioMessage(DBTMessage& message);
  // Appends the peer's unread messages stored after the newest row shown.
  virtual void retrieveAndAddUnreadMessageFromDB();
  virtual std::int32_t getTimestampForRow(std::int32_t row) const;
  // The rows the table shows.
  virtual std::int32_t rowCount() const { return static_cast<std::int32_t>(mModel_.size()); }
  // The row's time line; nothing when it has none.
  std::optional<std::string> convertTimestampWhenNeededForRow(std::int32_t row) const;

  // ---- composing and sending
  // Stores, shows and queues a text (0), a picture's path (1) or a voice note ("mm:ss" then its
  // path, 2).
  virtual void sendMessage(const std::string& content, std::int32_t kind);
  virtual bool canSendMessage();
  void onSend();
  void onPickSmiley();
  void keyboardInputSmile(const std::string& text);
  void doActionSheet();
  void SendImgCallback(const std::optional<std::string>& path);
  void updateMessageStatusModel(const std::vector<ImMsgNotification>& notices);
  virtual double bottomBarHeight() const { return 40; }
  virtual void hideBottomBar(bool hide);
  // The input bar and the list follow the keyboard from the screen's load until it is left.
  void registerForKeyboardNotifications();
  void unRegisterForKeyboardNotifications();
  void keyboardWasShown(const Notification& notice);
  void keyboardWasHidden(const Notification& notice);

  // ---- voice notes
  void onStartRecord();
  void onStopRecord();
  void doStopRecord();
  bool isRecording() const { return mRecoderTimer != nullptr; }
  // Proximity monitoring off while a voice note is recorded; switching it back does nothing here.
  void disableCloseToFaceDetection();
  void enableCloseToFaceDetection();

  // ---- header
  void updateOnlineStatus(std::int32_t lastLogout);
  void showChannelBar();
  void onJoinChannel();
  void onAddFriend();
  void onCall();
  void onCheckDetail();
  // Does nothing on purpose: the profile opens from the profile button (onCheckDetail).
  void onViewDetail();
  // Moves the view by dx and dy (its origin; its size stays).
  static void moveView(ui::View& view, double dx, double dy);
  virtual void onCancelEdit();
  void onReturnDlg();
  // The group switch: this screen has none, so it does nothing here (the group screen's toggles
  // the group's automatic reception).
  virtual void onColonySwitchChanged() {}

  // ---- copying and deleting
  void showCopyButtonOnCell(std::int32_t row) override;
  void reloadView() override;
  using SwitchableScreen::reloadView;
  void onDoCopy();
  // What the copy button puts on the pasteboard for the row being copied (mCopyCellId), given the
  // row's text in display form.
  virtual std::string customizeCopyText(const std::string& text) { return text; }
  // The text becomes the general pasteboard's.
  static void copyTextToPasteboard(const std::string& text);
  void onBackgroundTap();
  // The history header's clear button (清空记录): the delete-all sheet, as onDeleteAll.
  void onEditAll();
  void onDeleteAll();
  void deleteRow(std::int32_t row);
  // A picture file to send moved to the place its address names; nothing, with the toast
  // "图片发送失败", when it has no address or cannot be moved.
  std::optional<std::string> placedPictureAddress(const std::filesystem::path& path);
  // After a message is deleted from the store: its picture or voice file goes unless another
  // stored message, one-to-one or group, still refers to it.
  void removeMediaUnlessShared(const std::string& text);

  // ---- the service core
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;

  // ---- table
  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void commitEditingStyle(ui::TableView& table, ui::CellEditingStyle style, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  // Adds the message view to a new row's cell.
  virtual void CreateMsgCell(std::int32_t row, ui::TableViewCell& cell);
  std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void willBeginEditingRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void didEndEditingRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

  // ---- input field, sheets, picker
  void willChangeHeight(ui::GrowingTextView& view, double height) override;
  std::optional<bool> growingTextViewShouldReturn(ui::GrowingTextView& view) override;
  void actionSheet(ui::ActionSheet& sheet, int index) override;
  void didFinishPickingImage(ui::ImagePickerController& picker, std::shared_ptr<const ui::Image> image) override;
  void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;

  // ---- state, for the screens built on this one and for tests
  const std::vector<DBTMessage>& mModel() const { return mModel_; }
  bool mHasMoreSeg() const { return mHasMoreSeg_; }
  std::int32_t mUndisplayedUnreadMsgCount() const { return mUndisplayedUnreadMsgCount_; }
  std::int32_t mLastPageRowId() const { return mLastPageRowId_; }
  std::int32_t mCurrentSegNo() const { return mCurrentSegNo_; }
  bool mIsStranger = false;
  std::string mTitleText;

  // Views (made by loadView).
  std::shared_ptr<ui::TableView> mDlgTable;
  std::shared_ptr<ui::GrowingTextView> mMsgEdit;
  std::shared_ptr<ui::Label> mTitle_;
  std::shared_ptr<ui::Label> mOnlineState;
  std::shared_ptr<ui::View> mHeaderBar, mToolBar, mBottomBar, mTopToolView, mTopChannelBar;
  std::shared_ptr<ui::Button> mBackgroundButton, mAddFriendButton, mPhoneCallButton, mSmileyButton, mTalkButton,
      mMediaButton, mCopyButton, mCheckDetailButton, mDisplayMoreButton, mEditAll, mRemoveAllButton,
      mCancelEditButton, mBackButton, mJoinChannelButton;
  std::shared_ptr<ui::SmileIconViewController> mSmileIconView;
  std::shared_ptr<ui::UIRecordView> mRecordView;

 protected:
  ImBiz* biz() const { return services_.biz.get(); }
  // The clock of the service core's loop (the real one without a core): times shown and stored.
  std::shared_ptr<Clock> clock() const;
  DBCenter* store() const { return services_.store.get(); }
  std::shared_ptr<BaseConversationController> self();
  bool isIncoming(const DBTMessage& message) const { return message.fromUid == mFriendUid_; }
  // The row of a loaded message, searched from the newest back.
  std::optional<std::int32_t> rowOfMessage(std::int32_t msgId, std::int32_t fromUid) const;
  ui::View* cellPart(std::int32_t row, int tag) const;
  // The bar above the keyboard (or the bottom bar, without one) and the list above the bar, moved
  // in the animation given.
  void layoutForKeyboard(std::optional<double> keyboardHeight, const ui::AnimationOptions& animation);
  // Moves an outgoing row's text, status, bubble and portrait sideways, animated.
  void moveOutgoingRowParts(std::int32_t row, double dx);
  void storeUnreadCount(std::int32_t count);
  // Appends the rows at the end; when the list refuses them it is reloaded whole and the caller
  // (its selector, as the log names it) is written with the reason.
  void appendRows(std::vector<DBTMessage> messages, ui::RowAnimation animation, std::string_view caller);
  void setHeaderView();
  // The buddy cache's record of the peer (his presence, last time online and channel), or null.
  std::shared_ptr<DBTUser_UI> cachedPeer() const;
  virtual void customizeCell(std::int32_t row, ui::TableViewCell& cell);
  void voicePlayFinished(const Notification& notice);
  void audioDownloaded(const Notification& notice);
  // Takes a loaded message's state from the store, where its bubble's played mark writes it.
  void takeStoredState(DBTMessage& message);
  virtual void imageDownloaded(const Notification& notice);
  // A row's rich-text mask: a row fetches its missing picture or voice file the first time this
  // screen draws it, never on a redraw (a failed fetch redraws the list), so a file that cannot be
  // had is asked for once; a tap on its picture or voice note asks again.
  std::int32_t rowFeatures(std::int32_t features, std::int32_t fromUid, std::int32_t msgId);
  // Whether a download notice reports a failure.
  static bool fetchFailed(const Notification& notice);
  void localMsgAdded(const Notification& notice);
  void scrollToBottom(bool animated);
  void endEditingInput();

  Services services_;
  std::int32_t mFriendUid_ = 0;
  std::int32_t mMyselfUid = 0;
  std::vector<DBTMessage> mModel_;
  bool mModelLoaded_ = false;
  std::int32_t mCurrentSegNo_ = 0;
  bool mHasMoreSeg_ = false;
  std::int32_t mUndisplayedUnreadMsgCount_ = -1;
  std::int32_t mLastPageRowId_ = 0;
  bool mKeyboardShown = false;
  bool mKeyboardHeightChanged = false;
  std::int32_t mCopyCellId = 0;
  std::shared_ptr<Timer> mRecoderTimer;
  std::shared_ptr<ui::ImagePickerController> picker_;
  std::set<std::pair<std::int32_t, std::int32_t>> fetchedRows_;  // (sender, message id)
  // Set by the load: its first appearance follows the load, which already decided everything.
  bool firstAppearance_ = false;
};

// The one-to-one chat screen.
// It keeps a secretary object with itself as the delegate, through which the secretary contact
// hands its lines to the open screen (the screen has nothing to do with them).
class ConversationController : public BaseConversationController, public SECYDelegate {
  ZORVA_UI_CLASS(ConversationController, BaseConversationController)
 public:
  using BaseConversationController::BaseConversationController;
  void viewDidLoad() override;
  void SECYToUi(const void* /*object*/) override {}
  const std::shared_ptr<SECY>& secy() const { return mSecy; }
  // Leaving edit mode shows the call button again, except in the secretary's chat.
  void onCancelEdit() override;

 private:
  std::shared_ptr<SECY> mSecy;
};

}  // namespace zorva::im
