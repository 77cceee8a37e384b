#include "channel/room/RoomMenuViews.h"

#include "channel/controller/RoomController.h"
#include "channel/room/SingleChannelView.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"

namespace zorva::channel {
namespace {

NewSingleChannelMenuView::RecordPanelFactory& recordPanelFactory() {
  static NewSingleChannelMenuView::RecordPanelFactory factory;
  return factory;
}

constexpr int kMenuItems = 5;
constexpr double kMenuRight = 4;

void setItem(ui::Button& button, const char* image, const std::string& title) {
  button.setImage(ui::Image::named(image), ui::ControlState::Normal);
  button.setTitle(title, ui::ControlState::Normal);
}

}  // namespace

void NewSingleChannelMenuView::setRecordPanelFactory(RecordPanelFactory factory) {
  recordPanelFactory() = std::move(factory);
}


std::shared_ptr<NewSingleChannelMenuView> NewSingleChannelMenuView::create(SingleChannelView& room) {
  auto menu = std::make_shared<NewSingleChannelMenuView>(room.bounds(),
                                                         std::static_pointer_cast<SingleChannelView>(room.shared_from_this()));
  menu->build();
  room.addSubview(menu);
  menu->doLayout();
  return menu;
}

NewSingleChannelMenuView::NewSingleChannelMenuView(ui::Rect frame, std::weak_ptr<SingleChannelView> room)
    : ui::View(frame), room_(std::move(room)) {
  setBackgroundColor(ui::Color::clear());
}

std::shared_ptr<ui::Button> NewSingleChannelMenuView::item(int index, void (NewSingleChannelMenuView::*action)()) {
  auto button = std::make_shared<ui::Button>(ui::Rect::make(0, index * kItemHeight, kMenuWidth, kItemHeight));
  button->setTitleColor(ui::style::color::text, ui::ControlState::Normal);
  button->setTitleColor(ui::style::color::textTertiary, ui::ControlState::Disabled);
  button->titleLabel().setFont(ui::Font::system(ui::style::fontSize::body));
  button->contentEdgeInsets = ui::EdgeInsets{0, 8, 0, 8};
  button->addAction(
      [this, action](ui::Control&) {
        const auto keep = shared_from_this();  // an item closes the menu that holds it
        (this->*action)();
      },
      ui::ControlEvent::TouchUpInside);
  buttonsOwnerView->addSubview(button);
  if (index > 0) {
    auto line = std::make_shared<ui::View>(ui::Rect::make(10, index * kItemHeight, kMenuWidth - 20, 1));
    line->setBackgroundColor(ui::style::color::separator);
    buttonsOwnerView->addSubview(line);
    if (index == 3) hrViewLast = line;
  }
  return button;
}

void NewSingleChannelMenuView::build() {
  const auto roomTop = SingleChannelView::kTitleHeight;
  // The dimmed backdrop under the title area closes the menu when touched.
  backdropButton = std::make_shared<ui::Button>(ui::Rect::make(0, roomTop, bounds().size.width, bounds().size.height - roomTop));
  auto dim = std::make_shared<ui::View>(backdropButton->frame());
  dim->setBackgroundColor(ui::style::color::dim);
  addSubview(dim);
  backdropButton->addAction([this](ui::Control&) { onCancelMenu(); }, ui::ControlEvent::TouchUpInside);
  addSubview(backdropButton);
  const double height = kMenuItems * kItemHeight;
  menuView = std::make_shared<ui::View>(ui::Rect::make(bounds().size.width - kMenuWidth - kMenuRight, roomTop, kMenuWidth, height));
  menuView->setClipsToBounds(true);
  menuView->layer().cornerRadius = ui::style::radius::medium;
  addSubview(menuView);
  menuBgImageView = std::make_shared<ui::ImageView>(ui::Rect::make(0, 0, kMenuWidth, height));
  menuBgImageView->setBackgroundColor(ui::style::color::surface);
  menuView->addSubview(menuBgImageView);
  buttonsOwnerView = std::make_shared<ui::View>(ui::Rect::make(0, 0, kMenuWidth, height));
  buttonsOwnerView->setBackgroundColor(ui::Color::clear());
  menuView->addSubview(buttonsOwnerView);
  wenziButton = item(0, &NewSingleChannelMenuView::onClickWenziButton);
  yuyinButton = item(1, &NewSingleChannelMenuView::onClickYuyinButton);
  recordandshareButton = item(2, &NewSingleChannelMenuView::onClickRecordButton);
  guajiButton = item(3, &NewSingleChannelMenuView::onClickGuajiButton);
  quitButton = item(4, &NewSingleChannelMenuView::onClickQuitButton);
  setItem(*recordandshareButton, "icon_channel_menu_ly.png", "录音分享");
  setItem(*guajiButton, "icon_channel_menu_gj.png", "挂机模式");
  setItem(*quitButton, "icon_channel_menu_tc.png", "退出频道");
}

void NewSingleChannelMenuView::doLayout() {
  const auto view = room_.lock();
  const auto room = view ? view->parentController() : nullptr;
  if (!room) return;
  const bool idle = room->guajiFlag();
  const bool basketball = room->channelType() == 1;
  for (auto* b : {&wenziButton, &yuyinButton, &guajiButton, &recordandshareButton}) (*b)->setEnabled(!idle);
  if (!idle && !room->flagOfShowVoice()) recordandshareButton->setEnabled(false);
  if (basketball || idle) {
    // No idle item: quit takes its place and the panel gets shorter by one item.
    guajiButton->setHidden(true);
    hrViewLast->setHidden(true);
    quitButton->setFrame(guajiButton->frame());
    for (const auto& v : {menuView, std::static_pointer_cast<ui::View>(menuBgImageView), buttonsOwnerView}) {
      v->setFrame(Utils::resizeRect(v->frame(), 0, -kItemHeight));
    }
  }
  if (room->flagOfShowText()) {
    setItem(*wenziButton, "icon_channel_menu_gbwz.png", "关闭聊天文字");
    wenziButton->setTag(1);
  } else {
    setItem(*wenziButton, "icon_channel_menu_kqwz.png", "开启聊天文字");
    wenziButton->setTag(0);
  }
  const bool voice = room->flagOfShowVoice();
  setItem(*yuyinButton, voice ? "icon_channel_menu_gbsy.png" : "icon_channel_menu_kqsy.png",
          basketball ? (voice ? "关闭语音解说" : "开启语音解说") : (voice ? "关闭聊天声音" : "开启聊天声音"));
  yuyinButton->setTag(voice ? 1 : 0);
  // The drop-down: from nothing at the panel's top to its whole frame.
  const auto full = menuView->frame();
  const auto alpha = this->alpha();
  setAlpha(0);
  menuView->setFrame(ui::Rect::make(full.origin.x, full.origin.y, full.size.width, 0));
  ui::Animator::shared().animate(ui::AnimationOptions(0.15, 0, ui::AnimationCurve::EaseIn), [this, full, alpha] {
    setAlpha(alpha);
    menuView->setFrame(full);
  });
}

void NewSingleChannelMenuView::onClickWenziButton() {
  const auto view = room_.lock();
  if (const auto room = view ? view->parentController() : nullptr) {
    const bool on = wenziButton->tag() == 0;
    if (on != room->flagOfShowText()) room->clickOnText(on);
  }
  doEndMenu();
}

void NewSingleChannelMenuView::onClickYuyinButton() {
  const auto view = room_.lock();
  if (const auto room = view ? view->parentController() : nullptr) {
    const bool on = yuyinButton->tag() == 0;
    if (on != room->flagOfShowVoice()) {
      room->clickOnVoice(on);
      recordandshareButton->setEnabled(on);
    }
  }
  doEndMenu();
}

bool NewSingleChannelMenuView::openRecordPanel(SingleChannelView& view) {
  const auto room = view.parentController();
  // Without the channel's sound there is nothing to record.
  if (!room || !room->flagOfShowVoice()) return false;
  if (room->port().isGuestLogin()) {
    view.addGuestActionSheet();
  } else if (const auto& factory = recordPanelFactory()) {
    if (auto panel = factory(view.bounds())) {
      auto frame = panel->frame();
      frame.origin.y = 0;
      panel->setFrame(frame);
      panel->setTag(kRecordPanelTag);
      view.addSubview(panel);
    }
  } else {
    Utils::log(LogModule::kChannel, LogLevel::kWarning, "room: no record panel in this program");
  }
  if (room->currentSubViewIndex != 0) view.clickCategoryButton(view.textMessageButton.get());
  return true;
}

void NewSingleChannelMenuView::onClickRecordButton() {
  const auto view = room_.lock();
  // With the sound off the menu stays.
  if (view && openRecordPanel(*view)) doEndMenu();
}

void NewSingleChannelMenuView::onClickGuajiButton() {
  const auto view = room_.lock();
  const auto room = view ? view->parentController() : nullptr;
  doEndMenu();
  if (!room) return;
  // Entering idle mode returns to the channel list and stops the room's clocks; so does the item
  // when the room is idle already.
  if (!room->guajiFlag()) {
    room->enterGuaji();
  } else {
    room->nav().popToRoot();
    room->nav().releaseRefreshTimers();
  }
}

void NewSingleChannelMenuView::onClickQuitButton() {
  const auto view = room_.lock();
  const auto room = view ? view->parentController() : nullptr;
  doEndMenu();
  if (room) room->quitChannel();
}

void NewSingleChannelMenuView::doEndMenu() {
  auto keep = shared_from_this();
  removeFromSuperview();
  if (auto view = room_.lock()) view->menuClosed();
}

// ---- the recording guide

RecordGuideView::RecordGuideView(ui::Rect frame, ui::Rect menuMarkFrame, std::function<void()> closed,
                                 std::function<void()> recording)
    : ui::View(frame), closed_(std::move(closed)), recording_(std::move(recording)) {
  setBackgroundColor(ui::style::color::dim);
  const double width = bounds().size.width;
  menuMark = std::make_shared<ui::ImageView>(menuMarkFrame);
  menuMark->setImage(ui::Image::named("icon_channel_menu.png"));
  addSubview(menuMark);
  auto panel = std::make_shared<ui::View>(ui::Rect::make(30, 90, width - 60, 170));
  panel->setBackgroundColor(ui::style::color::surface);
  panel->layer().cornerRadius = ui::style::radius::large;
  addSubview(panel);
  const double panelWidth = panel->bounds().size.width;
  auto icon = std::make_shared<ui::ImageView>(ui::Rect::make(panelWidth / 2 - 12, 14, 24, 24));
  icon->setImage(ui::Image::named("icon_channel_menu_ly.png"));
  panel->addSubview(icon);
  auto text = std::make_shared<ui::Label>(ui::Rect::make(16, 44, panelWidth - 32, 66));
  text->setText("频道里的声音也能录下来：点右上角的菜单，选「录音分享」，录好后可以发布给大家听。");
  text->setNumberOfLines(0);
  text->setTextAlignment(ui::TextAlignment::Center);
  text->setTextColor(ui::style::color::text);
  text->setBackgroundColor(ui::Color::clear());
  text->setFont(ui::Font::system(ui::style::fontSize::body));
  panel->addSubview(text);
  // Two buttons side by side: record now, or only close.
  constexpr double kButtonWidth = 110, kButtonGap = 12;
  const double left = panelWidth / 2 - kButtonWidth - kButtonGap / 2;
  const auto button = [&](double x, const char* title, void (RecordGuideView::*action)()) {
    auto b = std::make_shared<ui::Button>(ui::Rect::make(x, 120, kButtonWidth, 36));
    b->setBackgroundImage(ui::Image::named("bg_channel_btn_guaji.png")->stretchable(20, 0), ui::ControlState::Normal);
    b->setTitle(title, ui::ControlState::Normal);
    b->setTitleColor(ui::style::color::textOnBrand, ui::ControlState::Normal);
    b->addAction([this, action](ui::Control&) { (this->*action)(); }, ui::ControlEvent::TouchUpInside);
    panel->addSubview(b);
    return b;
  };
  recordButton = button(left, kRecordTitle, &RecordGuideView::onRecording);
  knownButton = button(left + kButtonWidth + kButtonGap, kKnownTitle, &RecordGuideView::clickKnown);
}

void RecordGuideView::clickKnown() {
  const auto keep = shared_from_this();
  removeFromSuperview();
  if (closed_) closed_();
}

void RecordGuideView::onRecording() {
  const auto keep = shared_from_this();
  removeFromSuperview();
  if (recording_) recording_();
}

// ---- the idle cover

GuajiView::GuajiView(ui::Rect frame, std::function<void()> unlock) : ui::View(frame), unlock_(std::move(unlock)) {
  setBackgroundColor(ui::Color::clear());
  contentView = std::make_shared<ui::View>(bounds());
  contentView->setBackgroundColor(ui::style::color::page);
  addSubview(contentView);
  bgButton = std::make_shared<ui::Button>(ui::Rect::make(40, 90, bounds().size.width - 80, 200));
  bgButton->layer().cornerRadius = 8;
  bgButton->setBackgroundColor(ui::Color::rgb255(0, 0, 0, 0.8));
  bgButton->setAlpha(0.8);
  contentView->addSubview(bgButton);
  auto icon = std::make_shared<ui::ImageView>(ui::Rect::make(bounds().size.width / 2 - 24, 106, 48, 48));
  icon->setImage(ui::Image::named("icon_channel_guaji.png"));
  contentView->addSubview(icon);
  auto caption = std::make_shared<ui::Label>(ui::Rect::make(40, 160, bounds().size.width - 80, 22));
  caption->setText("挂机中，已挂机");
  caption->setTextAlignment(ui::TextAlignment::Center);
  caption->setTextColor(ui::style::color::textOnBrand);
  caption->setBackgroundColor(ui::Color::clear());
  caption->setFont(ui::Font::system(ui::style::fontSize::footnote));
  contentView->addSubview(caption);
  timeLabel = std::make_shared<ui::Label>(ui::Rect::make(40, 184, bounds().size.width - 80, 34));
  timeLabel->setTextAlignment(ui::TextAlignment::Center);
  timeLabel->setTextColor(ui::style::color::textOnBrand);
  timeLabel->setBackgroundColor(ui::Color::clear());
  timeLabel->setFont(ui::Font::boldSystem(24));
  contentView->addSubview(timeLabel);
  unlockButton = std::make_shared<ui::Button>(ui::Rect::make(bounds().size.width / 2 - 70, 232, 140, 40));
  unlockButton->setBackgroundImage(ui::Image::named("bg_channel_btn_guaji.png")->stretchable(20, 0), ui::ControlState::Normal);
  unlockButton->setTitle("取消挂机", ui::ControlState::Normal);
  unlockButton->setTitleColor(ui::style::color::textOnBrand, ui::ControlState::Normal);
  unlockButton->addAction([this](ui::Control&) { clickUnLock(); }, ui::ControlEvent::TouchUpInside);
  contentView->addSubview(unlockButton);
}

void GuajiView::addDo(const std::string& text) { timeLabel->setText(text); }

void GuajiView::clickUnLock() {
  // Coming back removes this cover.
  const auto keep = shared_from_this();
  const auto unlock = unlock_;
  if (unlock) unlock();
}

}  // namespace zorva::channel
