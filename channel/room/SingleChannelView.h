#pragma once
// The whole screen of the voice channel the user is in (320 x 460 points): the title area, the tab
// row and three pages under it (public text with the queue panel on top, the sub-channel tree and
// the member list). The room controller tells it what changed (RoomView); its controls call back
// into the controller. The queue panel's layout pass, the speaker row and queue list, and the
// flower pictures live in RoomQueuePanel.cpp and RoomFlowers.cpp.
//
// Idle mode freezes the view: while the controller's idle flag is set the refresh operations
// return at once. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/controller/RoomController.h"
#include "channel/room/FlowerView.h"
#include "channel/room/RoomScreenPort.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

namespace zorva::ui {
class TableViewCell;
}

namespace zorva::channel {

class TextMessageView;
class NewSingleChannelMenuView;
class GuajiView;
class SubChannelListView;
class BasketballHeadView;
class MajiaView;
class MoreViewInChannel;
class ZorvaImageView;

// One row of the queue list, and the speaker row: role icon, speaking dot, name and, for the
// member the flower model names, his flowers.
class MaixuBabyCellView : public ui::View {
  ZORVA_UI_CLASS(MaixuBabyCellView, ui::View)
 public:
  static constexpr double kWidth = 300, kHeight = 28;
  MaixuBabyCellView(ui::Rect frame, std::weak_ptr<RoomController> room);

  void setNewName(const std::string& name, bool dotImageLight, const std::string& majiaName);
  void setNewIndex(std::int32_t index);
  void setUid(std::int32_t uid);
  void setNewColorOfText();
  void refreshNewName();
  void flowerDo();

  std::string nickName;
  bool dotIsLight = false;
  std::string majiaName;
  std::int32_t uid = 0;
  bool shouldShowFlower = false;
  std::int32_t maixuIndex = 0;
  std::shared_ptr<ui::Label> nameLabel;
  std::shared_ptr<ui::ImageView> majiaImageView, dotImageView, flowerImageView;
  std::shared_ptr<ui::Label> flowerCountLabel;

 private:
  void writeName();
  std::weak_ptr<RoomController> room_;
};

// The remaining time of the speaker, shown where the microphone button was.
class RemainTimeView : public ui::View {
  ZORVA_UI_CLASS(RemainTimeView, ui::View)
 public:
  explicit RemainTimeView(ui::Rect frame);
  void setStr(const std::string& text);
  std::shared_ptr<ui::Label> timeLabel;
};

class SingleChannelView : public ui::View,
                          public RoomView,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public FlowerRoomPort,
                          public ui::ActionSheetDelegate {
  ZORVA_UI_CLASS(SingleChannelView, ui::View)
 public:
  static constexpr double kWidth = 320, kHeight = 460;
  static constexpr double kTitleHeight = 44, kTabHeight = 28;
  static constexpr std::size_t kMaxQueueRows = 100;
  static constexpr double kQueueRowHeight = 28;
  static constexpr int kDefaultKeyboardHeight = 216;
  // Where the room's loading box stands while a sub-channel is joined.
  static constexpr double kSplashBoxY = 120;
  // Queue button tags.
  enum QueueAction : int { kQueueNone = 0, kQueueJoin = 1, kQueueLeave = 2 };

  // initWithFrame:parentC:, then initMySubViews.
  static std::shared_ptr<SingleChannelView> create(ui::Rect frame, std::weak_ptr<RoomController> room,
                                                   std::shared_ptr<RoomScreenPort> screens);
  SingleChannelView(ui::Rect frame, std::weak_ptr<RoomController> room, std::shared_ptr<RoomScreenPort> screens);
  ~SingleChannelView() override;

  std::shared_ptr<RoomController> parentController() const { return room_.lock(); }
  void clearParentController() { room_.reset(); }
  RoomScreenPort& screens() { return *screens_; }

  // ---- areas, pages, header, keyboard
  void initMySubViews();
  void refreshSubViews() override;
  void refreshAsidLabel();
  // The top channel's logo in the header; idle mode freezes it (see loadChannelImage).
  void setNewChannelImage() override;
  void refreshForBasketball() override;
  void refreshListsStillLoading() override;
  void refreshSubChannelView() override;
  void refreshCurrVisableCellInSubChannel() override;
  void refreshOnlineCount() override;
  void refreshMajiaView() override;
  void clickCategoryButton(ui::Button* button);
  void clickCategoryIndex(int index);
  void clickCurrentButton();
  void showTextPage() override;
  // The keyboard is followed while the room is on screen with its text page shown: the text page
  // registers, the room's screen registers when it appears and unregisters when it goes, and the
  // room stops following when it leaves its window (another tab, a screen over it) and follows
  // again when it comes back to one with the text page shown.
  void registerForKeyboardNotifications();
  void unRegisterForKeyboardNotifications();
  bool followsKeyboard() const { return keyboardFollowed_; }
  void willMoveToWindow(ui::Window* window) override;
  void didMoveToWindow() override;
  void keyboardWasShown(double keyboardHeight);
  void keyboardWasHidden();
  void resizeAllViewInMessageView();
  void recoverFromTempState();
  // The room shows again: the public text, when on show and at its bottom, takes the lines said
  // while it was covered.
  void showHeldBackText();
  void clickBackBtn();
  void closeKeyboard() override;
  void addNewText(bool own) override;
  void showSplash(const std::optional<std::string>& text) override;
  void removeSplash() override;
  void showPasswordDialog(std::int32_t sid) override;
  // The login sheet offered to a guest who tries what needs an account (the text bar, record and
  // share): registration, login or cancel.
  static constexpr const char* kLoginSheetTitle = "此功能需要登录后使用";
  void addGuestActionSheet() override;
  void loginSuccessOrNot() override;
  void actionSheet(ui::ActionSheet& sheet, int index) override;
  void refreshBasketball(bool scoreChanged) override;

  // ---- the menu, the idle cover and the volume overlay
  void clickQuitBtn();
  void menuClosed() { roomMenu.reset(); }
  void showGuajiView() override;
  void hideGuajiView() override;
  // The idle cover over everything below the title area, made once.
  void showGuajiCover();
  void removeGuajiCover() override;
  void setGuajiText(const std::string& text) override;
  void clickCancelGuaji();
  void showVolumeOverlay(double volume) override;
  void removeVolumeOverlay() override;
  // The recording guide, once per account and never to a guest.
  static constexpr int kRecordGuideTag = 9878;
  void GuideOperation();
  void showGuildView();

  // ---- the queue panel and speaking controls (RoomQueuePanel.cpp)
  void setNewFrameOfAllView();
  void refreshMikeCountAndTime(bool flag);
  void refreshMikeCountAndTime() override { refreshMikeCountAndTime(true); }
  void setMaixuTimeStr(const std::string& text);
  void refreshMuteMike() override;
  void refreshQiangmaiButton();
  void qiangmaiButtonAction();
  void refreshMikeButtonView();
  void setMikeButtonStateRefresh();
  void clickMike() override;
  void clickMaixuButton();

  // ---- the queue list and speaker row (RoomQueuePanel.cpp)
  void refreshMikeBaby(bool force) override;
  // The member numbers of a queue in its order; with isSpeaking only the entries marked speaking.
  static std::vector<std::int32_t> uidArrayOfMaixuArray(const std::vector<RoomController::QueueEntry>& queue,
                                                        bool isSpeaking);
  // Whether a queue differs from the members heard on the microphone: its numbers (in a queue
  // sub-channel, channelStyle 2, only the speaking entries) differ in count from the heard ones or
  // hold a number not heard.
  static bool compare(const std::vector<std::int32_t>& heard, const std::vector<RoomController::QueueEntry>& queue,
                      std::int32_t channelStyle);
  // Accepted and ignored: the two-second merge of the speakers picks the change up.
  void mikeBaby(std::int32_t /*uid*/, std::int32_t /*sid*/, bool /*online*/) override {}
  void refreshMaixuTableView() override;
  void reloadMaixuInMainThread();
  void setNewCurrMikeBabyView();
  void scrollToCurrentUser();
  void refreshGeCi() override;
  void cleanMikeBaby();
  void setNewMikeBabyName(const std::string& name);
  const std::vector<RoomController::QueueEntry>& maixuCacheAry() const { return maixuCacheAry_; }
  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return kQueueRowHeight; }

  // ---- flowers (RoomFlowers.cpp)
  void refreshFlowerView() override;
  void suitForFlowerCount();
  std::optional<std::int32_t> speakerUid() override;
  void flowerGiftSend(std::int32_t count, std::int32_t peerUid) override;
  void setNewMoveFlowerPositionInFlowerView(ui::Point translation) override;
  void showMoveFlowerOfAnimation() override;
  void removeFlowerOfAll() override;
  void showLargeFlowerInCenter() override;
  void addTextToMessage(const std::string& text) override;
  void showBabyFlower();
  // The steps of the pictures: the dragged one shown at moveFlowerPosition and taken away; the flying
  // one's flight and its removal when it lands; the big rose's flight, the wait after it lands and
  // its removal.
  void showMoveFlower();
  void hideMoveFlower();
  void hideMoveFlowerOfAnimation();
  void hideMoveFlowerAnimationDone();
  void showBabyFlowerAnimation();
  void hideBabyFlowerAnimationDone();
  void hideBabyFlower();
  // The flight target: just above the public text near its right edge, towards the speaker row.
  ui::Rect flowerTarget() const;

  // ---- state
  bool frozen() const;
  std::int32_t topParentViewY = 0;
  bool keyboardShowedFlag = false;
  int keyboardHeight = kDefaultKeyboardHeight;
  std::int32_t mikeButtonState = 0;
  int flowerIndex = 0;
  ui::Point moveFlowerPosition{};

  // ---- views
  std::shared_ptr<ui::View> contentView, titleView, topParentView, middleParentView, bottomParentView;
  std::shared_ptr<ui::View> messageParentView, realMessageParentView, subChannelListParentView, majiaListParentView;
  std::shared_ptr<TextMessageView> myTextMsgView;
  std::shared_ptr<SubChannelListView> mySubChannelView;
  std::shared_ptr<MajiaView> myMajiaView;
  std::shared_ptr<MoreViewInChannel> myMoreView;  // a slot no page fills
  std::shared_ptr<BasketballHeadView> myBasketballHeadView;  // a basketball channel's game head
  std::shared_ptr<ui::Button> backButton, textMessageButton, subChannelButton, majiaButton;
  std::shared_ptr<ui::Label> asidLabel, topChannelTitleLabel, subChannelTitleLabel, channelModeLabel, mikeBabyLabel;
  std::shared_ptr<ui::ImageView> mikeBabyHeadImageView, bottomLineInTopParentView;
  std::shared_ptr<ZorvaImageView> channelImageView;
  // Queue panel.
  std::shared_ptr<ui::Button> maixuButton, mikeButton, qiangmaiButton;
  std::shared_ptr<ui::Label> maixuUserCount, maixuNoUserLabel, maixuTime, maixuButtonDescriptionLabel, maixuIsZeroLabel;
  std::shared_ptr<ui::ImageView> arrowImage, maixuBorderBgView;
  std::shared_ptr<RemainTimeView> remainView;
  std::shared_ptr<ui::TableView> maixuTableView;
  std::shared_ptr<MaixuBabyCellView> currMikeBabyView;
  std::shared_ptr<ui::Label> currTextOfMikeBabyView;
  // Flowers.
  std::shared_ptr<ui::ImageView> flowerViewToMikeBaby, moveFlowerView, moveFlowerViewOfAnimation;
  // Overlays.
  std::shared_ptr<ui::View> splashView;
  std::shared_ptr<ui::Button> menuButton;
  std::shared_ptr<NewSingleChannelMenuView> roomMenu;
  std::shared_ptr<GuajiView> myGuajiView;
  std::shared_ptr<ui::View> volumeView;
  std::shared_ptr<ui::ActionSheet> loginSheet;

 private:
  void buildTitleArea();
  void buildTabRow();
  void buildPages();
  void buildQueuePanel();
  void buildSpeakerRow();
  void placeTextHolder(double top);
  std::shared_ptr<SingleChannelView> self();
  std::shared_ptr<DBTSubchannel> currentSub();
  void keyboardLayout();
  void loadChannelImage();

  std::weak_ptr<RoomController> room_;
  std::shared_ptr<RoomScreenPort> screens_;
  std::vector<RoomController::QueueEntry> maixuCacheAry_;
  bool keyboardFollowed_ = false;
  bool reloadQueued_ = false;
  std::shared_ptr<void> passwordDialog_;
};

// The orange of the user's own row and of the advice to speak.
inline constexpr ui::Color kRoomOrange = ui::Color::rgb(0.898, 0.498, 0.106);

}  // namespace zorva::channel
