#include "channel/room/SingleChannelView.h"

#include <fmt/format.h>

#include "channel/basketball/BasketballViews.h"
#include "channel/controller/PasswordDialog.h"
#include "channel/room/MajiaView.h"
#include "channel/room/RoomMenuViews.h"
#include "channel/room/SubChannelListView.h"
#include "channel/room/TextMessageView.h"
#include "foundation/device/DeviceInfo.h"
#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Style.h"
#include "store/channel/ChannelRecords.h"
#include "widgets/SplashView.h"

namespace zorva::channel {
namespace {

constexpr ui::Color kTopAreaColor = ui::Color::rgb(0.922, 0.933, 0.949);
constexpr ui::Color kTextHolderColor = ui::Color::rgb(0.969, 0.969, 0.984);
constexpr ui::Color kTitleColor = ui::Color::rgb255(37, 110, 214);

std::shared_ptr<ui::Label> roomLabel(ui::Rect frame, double size, ui::Color color, bool bold = false) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(bold ? ui::Font::boldSystem(size) : ui::Font::system(size));
  label->setTextColor(color);
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

}  // namespace

std::shared_ptr<SingleChannelView> SingleChannelView::create(ui::Rect frame, std::weak_ptr<RoomController> room,
                                                             std::shared_ptr<RoomScreenPort> screens) {
  auto view = std::make_shared<SingleChannelView>(frame, std::move(room), std::move(screens));
  // Creation, in the order of the room: kind, header, queue panel, speaker row, layout pass.
  view->refreshForBasketball();
  view->initMySubViews();
  // The header stands over the idle cover: a room view made while idle (the channel bar shows the
  // idle room on a screen made afresh) loads its logo too, or the header would show none until the
  // user came back. Only the logo's later refreshes are frozen while idle.
  view->loadChannelImage();
  view->setNewCurrMikeBabyView();
  view->setNewFrameOfAllView();
  view->GuideOperation();
  return view;
}

SingleChannelView::SingleChannelView(ui::Rect frame, std::weak_ptr<RoomController> room,
                                     std::shared_ptr<RoomScreenPort> screens)
    : ui::View(frame), room_(std::move(room)), screens_(std::move(screens)) {
  setBackgroundColor(ui::style::color::page);
  contentView = std::make_shared<ui::View>(bounds());
  addSubview(contentView);
  buildTitleArea();
  buildTabRow();
  buildPages();
  buildQueuePanel();
  buildSpeakerRow();
}

SingleChannelView::~SingleChannelView() { unRegisterForKeyboardNotifications(); }

std::shared_ptr<SingleChannelView> SingleChannelView::self() {
  return std::static_pointer_cast<SingleChannelView>(shared_from_this());
}

bool SingleChannelView::frozen() const {
  const auto room = room_.lock();
  return room && room->guajiFlag();
}

std::shared_ptr<DBTSubchannel> SingleChannelView::currentSub() {
  const auto room = room_.lock();
  return room ? room->port().subchannel(room->channel().currentSid()) : nullptr;
}

// ---- building

void SingleChannelView::buildTitleArea() {
  titleView = std::make_shared<ui::View>(ui::Rect::make(0, 0, kWidth, kTitleHeight));
  titleView->setBackgroundColor(kTitleColor);
  contentView->addSubview(titleView);
  backButton = std::make_shared<ui::Button>(ui::Rect::make(4, 7, 48, 30));
  backButton->setTitle("返回", ui::ControlState::Normal);
  backButton->setTitleColor(ui::Color::white(), ui::ControlState::Normal);
  backButton->titleLabel().setFont(ui::Font::system(15));
  backButton->addAction([this](ui::Control&) { clickBackBtn(); }, ui::ControlEvent::TouchUpInside);
  titleView->addSubview(backButton);
  channelImageView = std::make_shared<ZorvaImageView>(ui::Rect::make(56, 5, 34, 34), screens_);
  titleView->addSubview(channelImageView);
  topChannelTitleLabel = roomLabel(ui::Rect::make(96, 4, 180, 20), 16, ui::Color::white(), true);
  titleView->addSubview(topChannelTitleLabel);
  asidLabel = roomLabel(ui::Rect::make(96, 25, 180, 15), 12, ui::Color::rgb255(220, 232, 250));
  titleView->addSubview(asidLabel);
  menuButton = std::make_shared<ui::Button>(ui::Rect::make(kWidth - 44, 0, 44, kTitleHeight));
  menuButton->setImage(ui::Image::named("icon_channel_menu.png"), ui::ControlState::Normal);
  menuButton->addAction([this](ui::Control&) { clickQuitBtn(); }, ui::ControlEvent::TouchUpInside);
  titleView->addSubview(menuButton);
}

void SingleChannelView::buildTabRow() {
  middleParentView = std::make_shared<ui::View>(ui::Rect::make(0, kTitleHeight, kWidth, kTabHeight));
  middleParentView->setBackgroundColor(ui::style::color::surface);
  contentView->addSubview(middleParentView);
  const ui::Rect frames[] = {ui::Rect::make(0, 0, 107, 28), ui::Rect::make(107, 0, 108, 28),
                             ui::Rect::make(214, 0, 107, 28)};
  const char* captions[] = {"公屏", "子频道", "成员"};
  std::shared_ptr<ui::Button>* buttons[] = {&textMessageButton, &subChannelButton, &majiaButton};
  for (int i = 0; i < 3; ++i) {
    auto button = std::make_shared<ui::Button>(frames[i]);
    button->setTag(i);
    button->setTitle(captions[i], ui::ControlState::Normal);
    button->setTitleColor(ui::style::color::textSecondary, ui::ControlState::Normal);
    button->setTitleColor(ui::style::color::brand, ui::ControlState::Selected);
    button->setTitleColor(ui::style::color::brand, ui::ControlState::Selected | ui::ControlState::Disabled);
    button->titleLabel().setFont(ui::Font::system(14));
    ui::Button* raw = button.get();
    button->addAction([this, raw](ui::Control&) { clickCategoryButton(raw); }, ui::ControlEvent::TouchUpInside);
    middleParentView->addSubview(button);
    *buttons[i] = std::move(button);
  }
}

void SingleChannelView::buildPages() {
  const auto pageTop = kTitleHeight + kTabHeight;
  bottomParentView = std::make_shared<ui::View>(ui::Rect::make(0, pageTop, kWidth, kHeight - pageTop));
  contentView->addSubview(bottomParentView);
  const auto page = bottomParentView->bounds();
  messageParentView = std::make_shared<ui::View>(page);
  bottomParentView->addSubview(messageParentView);
  subChannelListParentView = std::make_shared<ui::View>(page);
  subChannelListParentView->setHidden(true);
  bottomParentView->addSubview(subChannelListParentView);
  majiaListParentView = std::make_shared<ui::View>(page);
  majiaListParentView->setHidden(true);
  bottomParentView->addSubview(majiaListParentView);

  realMessageParentView = std::make_shared<ui::View>(page);
  realMessageParentView->setBackgroundColor(kTextHolderColor);
  messageParentView->addSubview(realMessageParentView);
  topParentView = std::make_shared<ui::View>(ui::Rect::make(0, 0, kWidth, 111));
  topParentView->setBackgroundColor(kTopAreaColor);
  // The parked queue button of a folded panel lies below the area: clipped, it cannot be seen.
  topParentView->setClipsToBounds(true);
  messageParentView->addSubview(topParentView);
  subChannelTitleLabel = roomLabel(ui::Rect::make(10, 4, 300, 20), 14, ui::style::color::text, true);
  topParentView->addSubview(subChannelTitleLabel);
  mikeBabyLabel = roomLabel(ui::Rect::make(0, 0, 0, 0), 12, ui::style::color::text);
  mikeBabyLabel->setHidden(true);
  topParentView->addSubview(mikeBabyLabel);
  mikeBabyHeadImageView = std::make_shared<ui::ImageView>(ui::Rect::make(0, 0, 0, 0));
  mikeBabyHeadImageView->setHidden(true);
  topParentView->addSubview(mikeBabyHeadImageView);
  bottomLineInTopParentView = std::make_shared<ui::ImageView>(ui::Rect::make(0, 109, kWidth, 2));
  bottomLineInTopParentView->setHidden(true);
  topParentView->addSubview(bottomLineInTopParentView);
}

// ---- header

void SingleChannelView::initMySubViews() { refreshSubViews(); }

void SingleChannelView::refreshAsidLabel() {
  const auto room = room_.lock();
  if (!room) return;
  const auto count = room->port().attr(onlineCountKey(room->channel().currentSid())).value_or(0);
  asidLabel->setText(fmt::format("{}人在线", count));
}

void SingleChannelView::refreshSubViews() {
  const auto room = room_.lock();
  if (!room) return;
  auto& model = room->channel();
  if (room->channelType() == 1) {
    refreshAsidLabel();
  } else {
    asidLabel->setText(fmt::format("{}", model.asid()));
  }
  if (room->isBasketballClub()) asidLabel->setText("球迷俱乐部");
  // The directory's record of the top channel, else the top channel's own sub-channel record.
  const auto top = screens_->topChannel();
  std::string topTitle = top ? top->title : std::string();
  if (topTitle.empty()) {
    if (const auto self = room->port().subchannel(model.topSid())) topTitle = self->title.value_or(std::string());
  }
  topChannelTitleLabel->setText(topTitle);
  // Idle mode freezes the room below the header; the header still names the channel over the cover.
  if (room->guajiFlag()) return;
  const auto sub = currentSub();
  subChannelTitleLabel->setText(sub ? sub->title.value_or(std::string()) : std::string());
  if (sub) {
    static const char* const modes[] = {"自由模式", "主席模式", "麦序模式"};
    channelModeLabel->setText(sub->style >= 0 && sub->style <= 2 ? modes[sub->style] : "");
  } else {
    channelModeLabel->setText("");
    room->queryChannelDetail(model.currentSid());
  }
  // Only a microphone-queue sub-channel keeps a queue.
  if (sub && sub->style != 2 && sub->style != -1) room->removeAllMaixu();
  if (!sub || sub->style != 2) {
    if (room->unfoldMaixu) {
      room->unfoldMaixu = false;
      setNewFrameOfAllView();
    }
  }
  refreshMikeBaby(true);
  clickCurrentButton();
  refreshMikeButtonView();
  refreshQiangmaiButton();
}

void SingleChannelView::setNewChannelImage() {
  if (frozen()) return;
  loadChannelImage();
}

void SingleChannelView::loadChannelImage() {
  const auto top = screens_->topChannel();
  channelImageView->setNewImageUrl(top ? top->logoUrl : std::string());
}

void SingleChannelView::refreshListsStillLoading() {
  if (mySubChannelView && mySubChannelView->reloading) mySubChannelView->refreshData();
  if (myMajiaView && myMajiaView->reloading) myMajiaView->refreshData();
}

void SingleChannelView::refreshForBasketball() {
  const auto room = room_.lock();
  const bool basketball = room && room->channelType() == 1;
  topParentViewY = basketball ? 32 : 0;
  middleParentView->setFrame(ui::Rect::make(0, kTitleHeight, kWidth, kTabHeight));
  const auto pageTop = kTitleHeight + kTabHeight;
  bottomParentView->setFrame(ui::Rect::make(0, pageTop, kWidth, kHeight - pageTop));
  const auto page = bottomParentView->bounds();
  for (auto* holder : {&messageParentView, &subChannelListParentView, &majiaListParentView}) (*holder)->setFrame(page);
  // A game's tabs: the text page is the crowd's talk, the sub-channel page the live text.
  const char* captions[] = {"公屏", "子频道", "成员"};
  const char* gameCaptions[] = {"现场互动", "直播间", "现场球友"};
  ui::Button* tabs[] = {textMessageButton.get(), subChannelButton.get(), majiaButton.get()};
  for (int i = 0; i < 3; ++i) {
    const char* caption = basketball ? gameCaptions[i] : captions[i];
    for (auto state : {ui::ControlState::Normal, ui::ControlState::Highlighted, ui::ControlState::Selected})
      tabs[i]->setTitle(caption, state);
    if (!basketball) continue;
    tabs[i]->setBackgroundImage(ui::Image::named("bg_lanqiu_tabbg.png"), ui::ControlState::Normal);
    tabs[i]->setBackgroundImage(ui::Image::named("bg_lanqiu_tabbg_active.png"), ui::ControlState::Selected);
  }
  if (basketball) {
    if (!myBasketballHeadView) {
      std::weak_ptr<RoomController> weak = room;
      myBasketballHeadView = std::make_shared<BasketballHeadView>(
          ui::Rect::make(0, 0, kWidth, BasketballHeadView::kHeight), [weak]() -> std::shared_ptr<BasketballModel> {
            const auto r = weak.lock();
            return r ? r->myBasketballModel() : nullptr;
          });
      bottomParentView->addSubview(myBasketballHeadView);
    }
    myBasketballHeadView->setHidden(false);
    bottomParentView->bringSubviewToFront(myBasketballHeadView.get());
    myBasketballHeadView->refreshView();
    clickCategoryButton(subChannelButton.get());
    return;
  }
  if (myBasketballHeadView) myBasketballHeadView->setHidden(true);
  setNewCurrMikeBabyView();
  setNewFrameOfAllView();
}

// ---- pages

void SingleChannelView::refreshSubChannelView() {
  if (frozen() || !mySubChannelView) return;
  mySubChannelView->initSubViews();
}

void SingleChannelView::refreshCurrVisableCellInSubChannel() {
  if (frozen() || !mySubChannelView) return;
  mySubChannelView->findNewSubChannelInCurrentTableViewAndChangeCell();
}

void SingleChannelView::refreshOnlineCount() {
  if (mySubChannelView) mySubChannelView->refreshCurrentCellOnlineCount();
  const auto room = room_.lock();
  if (room && room->channelType() == 1) refreshAsidLabel();
}

void SingleChannelView::refreshMajiaView() {
  if (frozen()) return;
  if (myMajiaView) myMajiaView->initSubViews();
  refreshQiangmaiButton();
}

void SingleChannelView::clickCategoryButton(ui::Button* button) {
  for (auto* tab : {textMessageButton.get(), subChannelButton.get(), majiaButton.get()}) {
    tab->setEnabled(true);
    tab->setSelected(false);
  }
  int index = 0;
  if (button) {
    button->setSelected(true);
    button->setEnabled(false);
    index = button->tag();
  }
  if (const auto room = room_.lock()) room->currentSubViewIndex = index;
  clickCategoryIndex(index);
}

void SingleChannelView::clickCategoryIndex(int index) {
  const auto room = room_.lock();
  if (index == 0) {
    if (!myTextMsgView) {
      myTextMsgView = std::make_shared<TextMessageView>(realMessageParentView->bounds(), self());
      realMessageParentView->addSubview(myTextMsgView);
      myTextMsgView->setBackgroundColor(kTopAreaColor);
      myTextMsgView->initSubViews();
    } else if (messageParentView->hidden()) {
      // Back from another page (a sub-channel change lands here too): the lines said meanwhile, or
      // those of the sub-channel now current, with the newest in view.
      myTextMsgView->copyFromControllerAndReload();
    }
    registerForKeyboardNotifications();
  } else if (index == 1) {
    if (!mySubChannelView) {
      mySubChannelView = std::make_shared<SubChannelListView>(subChannelListParentView->bounds(), self());
      subChannelListParentView->addSubview(mySubChannelView);
      refreshSubChannelView();
    }
  } else if (index == 2) {
    if (!myMajiaView) {
      auto frame = majiaListParentView->bounds();
      if (room && room->channelType() == 1) frame = ui::Rect::make(0, 76, frame.size.width, frame.size.height - 76);
      myMajiaView = std::make_shared<MajiaView>(frame, self());
      majiaListParentView->addSubview(myMajiaView);
    }
    myMajiaView->initSubViews();
  }
  messageParentView->setHidden(index != 0);
  subChannelListParentView->setHidden(index != 1);
  majiaListParentView->setHidden(index != 2);
  if (index != 0) {
    if (myTextMsgView) myTextMsgView->clickHideKeyboardButton();
    unRegisterForKeyboardNotifications();
  }
}

void SingleChannelView::clickCurrentButton() {
  const auto room = room_.lock();
  const int index = room ? room->currentSubViewIndex : 0;
  switch (index) {
    case 2: clickCategoryButton(majiaButton.get()); break;
    case 1: clickCategoryButton(subChannelButton.get()); break;
    case 0: clickCategoryButton(textMessageButton.get()); break;
    default: clickCategoryButton(nullptr); break;
  }
}

void SingleChannelView::showTextPage() {
  if (!messageParentView->hidden()) return;
  clickCategoryButton(textMessageButton.get());
}

// ---- keyboard

void SingleChannelView::registerForKeyboardNotifications() {
  unRegisterForKeyboardNotifications();
  auto& center = NotificationCenter::defaultCenter();
  center.addObserver(this, ui::KeyboardWillShowNotification, nullptr, [this](const Notification& notice) {
    keyboardWasShown(ui::Keyboard::notice(notice.userInfo).frameEnd.size.height);
  });
  center.addObserver(this, ui::KeyboardWillHideNotification, nullptr, [this](const Notification&) { keyboardWasHidden(); });
  keyboardFollowed_ = true;
  // The room left the screen with its keyboard up and the keyboard went while it was not followed:
  // the page is laid out for no keyboard now, else it would stay without its top area.
  if (keyboardShowedFlag && !ui::Keyboard::shared().visible()) keyboardWasHidden();
}

void SingleChannelView::willMoveToWindow(ui::Window* window) {
  ui::View::willMoveToWindow(window);
  if (!window) unRegisterForKeyboardNotifications();
}

void SingleChannelView::didMoveToWindow() {
  ui::View::didMoveToWindow();
  if (window() && myTextMsgView && !messageParentView->hidden()) registerForKeyboardNotifications();
}

void SingleChannelView::unRegisterForKeyboardNotifications() {
  if (!keyboardFollowed_) return;
  auto& center = NotificationCenter::defaultCenter();
  center.removeObserver(this, ui::KeyboardWillShowNotification);
  center.removeObserver(this, ui::KeyboardWillHideNotification);
  keyboardFollowed_ = false;
}

void SingleChannelView::keyboardLayout() {
  const int extra = keyboardHeight - kDefaultKeyboardHeight;
  const auto page = messageParentView->bounds();
  if (topParentViewY == 0) {
    auto top = topParentView->frame();
    top.origin.y = -(top.size.height + extra);
    topParentView->setFrame(top);
    realMessageParentView->setFrame(ui::Rect::make(0, 0, kWidth, 172 - extra));
  } else {
    const auto h = topParentView->frame().size.height;
    topParentView->setFrame(ui::Rect::make(0, 76 - h, kWidth, h));
    realMessageParentView->setFrame(ui::Rect::make(0, 76, kWidth, page.size.height - 216 - 76 - extra));
  }
  if (myTextMsgView) myTextMsgView->setNewFrame(realMessageParentView->bounds());
}

void SingleChannelView::keyboardWasShown(double height) {
  keyboardShowedFlag = true;
  if (height > 0) keyboardHeight = static_cast<int>(height);
  ui::Application::shared().animator().animate(
      ui::AnimationOptions(0.25),
      [this] {
        keyboardLayout();
        if (myTextMsgView) myTextMsgView->copyFromControllerAndReload();
      },
      [weak = std::weak_ptr<ui::View>(self())](bool) {
        if (auto v = std::static_pointer_cast<SingleChannelView>(weak.lock()); v && v->keyboardShowedFlag) {
          v->topParentView->setHidden(true);
        }
      });
}

void SingleChannelView::keyboardWasHidden() {
  if (!keyboardShowedFlag) return;
  keyboardShowedFlag = false;
  if (frozen()) return;
  ui::Application::shared().animator().animate(ui::AnimationOptions(0.3), [this] { resizeAllViewInMessageView(); });
}

void SingleChannelView::resizeAllViewInMessageView() {
  if (frozen()) return;
  if (keyboardShowedFlag) {
    topParentView->setHidden(true);
    keyboardLayout();
  } else {
    topParentView->setHidden(false);
    auto top = topParentView->frame();
    top.origin.y = topParentViewY;
    topParentView->setFrame(top);
  }
  const auto area = topParentView->bounds();
  bottomLineInTopParentView->setFrame(ui::Rect::make(0, area.size.height - 2, kWidth, 2));
  bottomLineInTopParentView->setHidden(true);
  if (!keyboardShowedFlag) setNewFrameOfAllView();
}

void SingleChannelView::recoverFromTempState() {
  if (myTextMsgView && !myTextMsgView->isInTableViewBottom()) myTextMsgView->copyFromControllerAndReload();
}

// A line of someone else said while another screen covered the room is held back from the page;
// without this it would stay out of sight on the room's return until the next line or a scroll to
// the bottom.
void SingleChannelView::showHeldBackText() {
  const auto room = room_.lock();
  if (!myTextMsgView || messageParentView->hidden() || (room && room->currentSubViewIndex != 0)) return;
  if (myTextMsgView->isInTableViewBottom()) myTextMsgView->copyFromControllerAndReload();
}

void SingleChannelView::clickBackBtn() {
  closeKeyboard();
  screens_->popRoom();
}

void SingleChannelView::closeKeyboard() {
  if (myTextMsgView) myTextMsgView->clickHideKeyboardButton();
}

void SingleChannelView::addNewText(bool own) {
  if (myTextMsgView) myTextMsgView->addNewText(own);
}

// ---- overlays

void SingleChannelView::showSplash(const std::optional<std::string>& text) {
  removeSplash();
  // The overlay covers the page area only: the title bar's back and menu buttons stay usable while
  // a sub-channel change is pending. Without a text the label stays empty.
  auto splash = std::make_shared<ui::SplashView>(ui::Rect::make(0, 0, 320, 372), text.value_or(std::string()));
  splash->setBlackViewFrameY(kSplashBoxY);
  splashView = splash;
  if (bottomParentView) {
    bottomParentView->addSubview(splash);
  } else {
    addSubview(splash);
  }
}

void SingleChannelView::removeSplash() {
  if (!splashView) return;
  splashView->removeFromSuperview();
  splashView.reset();
}

void SingleChannelView::showPasswordDialog(std::int32_t) {
  auto dialog = std::make_shared<PasswordDialog>(room_);
  dialog->show();
  passwordDialog_ = dialog;
}

void SingleChannelView::loginSuccessOrNot() {
  if (myTextMsgView && myTextMsgView->inputView) myTextMsgView->inputView->loginSuccessOrNot();
}

void SingleChannelView::addGuestActionSheet() {
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "room: a guest is offered to sign in");
  loginSheet = std::make_shared<ui::ActionSheet>(kLoginSheetTitle, std::static_pointer_cast<ui::ActionSheetDelegate>(self()),
                                                 "取消", std::nullopt,
                                                 std::vector<std::string>{Utils::getRegTextByPlatform(), "登录"});
  loginSheet->showInView(*this);
}

void SingleChannelView::actionSheet(ui::ActionSheet& sheet, int index) {
  if (sheet.title() != kLoginSheetTitle) return;
  // Every button's index goes to the console, but 30 (an index no sheet of this room has).
  if (index != 30) Utils::consoleLog(fmt::format("but = {}", index));
  if (index != 0 && index != 1) return;  // cancel
  unRegisterForKeyboardNotifications();
  if (index == 1) {
    screens_->openLogin();
  } else {
    screens_->openRegistration();
  }
}

// The live text on the sub-channel page, and the game head when the score or the state changed.
void SingleChannelView::refreshBasketball(bool scoreChanged) {
  if (scoreChanged && myBasketballHeadView) myBasketballHeadView->refreshView();
  if (mySubChannelView) mySubChannelView->refreshBasketballLive();
}

}  // namespace zorva::channel

namespace zorva::channel {

// ---- the menu, the idle cover and the volume overlay

// The menu button: the text page's keyboard goes down and the room menu drops over the room; a second
// press while the menu is down closes it instead of stacking another.
void SingleChannelView::clickQuitBtn() {
  if (roomMenu) {
    roomMenu->doEndMenu();
    return;
  }
  closeKeyboard();
  roomMenu = NewSingleChannelMenuView::create(*this);
}

void SingleChannelView::showGuajiCover() {
  if (myGuajiView) return;
  std::weak_ptr<SingleChannelView> weak = self();
  myGuajiView = std::make_shared<GuajiView>(ui::Rect::make(0, kTitleHeight, kWidth, kHeight - kTitleHeight), [weak] {
    if (auto view = weak.lock()) view->clickCancelGuaji();
  });
  addSubview(myGuajiView);
}

void SingleChannelView::showGuajiView() {
  const auto room = room_.lock();
  if (!room) return;
  if (room->guajiFlag()) {
    showGuajiCover();
    room->nav().startGuajiTimer(1);
  } else {
    removeGuajiCover();
    room->nav().stopGuajiTimer();
  }
  room->nav().refreshGuaji();
}

void SingleChannelView::hideGuajiView() {
  const auto room = room_.lock();
  if (myGuajiView && room) room->nav().stopGuajiTimer();
}

void SingleChannelView::removeGuajiCover() {
  if (!myGuajiView) return;
  myGuajiView->removeFromSuperview();
  myGuajiView.reset();
}

void SingleChannelView::setGuajiText(const std::string& text) {
  if (myGuajiView) myGuajiView->addDo(text);
}

void SingleChannelView::clickCancelGuaji() {
  if (const auto room = room_.lock()) room->clickCancelGuaji();
  refreshSubViews();
  // What changed in the channel's logo while the room was frozen shows now that the view is live.
  setNewChannelImage();
}

void SingleChannelView::showVolumeOverlay(double volume) {
  removeVolumeOverlay();
  volumeView = std::make_shared<ui::View>(bounds());
  volumeView->setUserInteractionEnabled(false);
  volumeView->setBackgroundColor(ui::Color::clear());
  auto bg = std::make_shared<ui::ImageView>(ui::Rect::make(80, 158, 160, 160));
  bg->setImage(ui::Image::named("bg_channel_sound_bg.png")->stretchable(20, 20));
  bg->setAlpha(0.5);
  volumeView->addSubview(bg);
  auto speaker = std::make_shared<ui::ImageView>(ui::Rect::make(120, 202, 81, 75));
  speaker->setImage(ui::Image::named(volume < 0.0625 ? "icon_channel_laba1.png" : "icon_channel_laba.png"));
  volumeView->addSubview(speaker);
  for (int i = 0; i < 16; ++i) {
    auto mark = std::make_shared<ui::ImageView>(ui::Rect::make(89 + 9 * i, 296, 8, 8));
    const bool lit = (i + 1) / 16.0 < volume + 0.00005;
    mark->setImage(ui::Image::named(lit ? "icon_channel_sound_baibg.png" : "icon_channel_sound_heibg.png"));
    mark->setTag(lit ? 1 : 0);
    if (!lit) mark->setAlpha(0.8);
    volumeView->addSubview(mark);
  }
  addSubview(volumeView);
}

void SingleChannelView::removeVolumeOverlay() {
  if (!volumeView) return;
  volumeView->removeFromSuperview();
  volumeView.reset();
}

void SingleChannelView::GuideOperation() {
  const auto room = room_.lock();
  if (!room || room->port().isGuestLogin() || screens_->readParam("recordingGuide")) return;
  screens_->writeParam("recordingGuide", "yes");
  std::weak_ptr<SingleChannelView> weak = self();
  ui::Application::shared().runLoop().post([weak] {
    if (auto view = weak.lock()) view->showGuildView();
  });
}

void SingleChannelView::showGuildView() {
  if (viewWithTag(kRecordGuideTag)) return;
  std::weak_ptr<SingleChannelView> weak = self();
  auto guide = std::make_shared<RecordGuideView>(
      bounds(), menuButton->convertRectToView(menuButton->imageRect(), this),
      [weak] {
        auto view = weak.lock();
        const auto room = view ? view->parentController() : nullptr;
        if (room && room->currentSubViewIndex != 0) view->clickCategoryButton(view->textMessageButton.get());
      },
      [weak] {
        if (auto view = weak.lock()) NewSingleChannelMenuView::openRecordPanel(*view);
      });
  guide->setTag(kRecordGuideTag);
  addSubview(guide);
}

}  // namespace zorva::channel
