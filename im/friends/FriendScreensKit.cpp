#include "im/friends/FriendScreensKit.h"

#include "im/buddy/BuddyListHost.h"
#include <span>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "service/biz/ImBiz.h"
#include "widgets/DBUserIcon.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::im {

using namespace ui;

SwitchViewPort* FriendServices::navigator() const {
  if (host)
    if (auto* nav = host->navigator()) return nav;
  return getStaticSwitchViewController();
}

RunLoop& FriendServices::loop() const { return biz->mainLoop(); }
bool FriendServices::loggedIn() const { return biz->state.loginedSuccess; }
bool FriendServices::isGuest() const { return biz->state.is_guest; }

void FriendServices::showFromTabBar(ActionSheet& sheet, View& otherwise) const {
  if (auto* bar = tabBar ? tabBar() : nullptr) {
    sheet.showFromTabBar(*bar);
    return;
  }
  sheet.showInView(otherwise);
}

void FriendTimer::start(RunLoop& loop, Duration interval, bool repeats, std::function<void()> tick) {
  stop();
  timer_ = loop.scheduleTimer(interval, repeats, [tick = std::move(tick)](Timer&) { tick(); });
}

void FriendTimer::stop() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void WaitOverlay::show(View& host, Rect frame, const std::string& text) {
  if (view_) return;
  view_ = std::make_shared<SplashView>(frame, text);
  host.addSubview(view_);
}

void WaitOverlay::close() {
  timer_.stop();
  if (!view_) return;
  view_->removeFromSuperview();
  view_.reset();
}

std::string WaitOverlay::text() const { return view_ ? view_->label().text() : std::string{}; }

std::shared_ptr<const Image> friendPortrait(const std::optional<std::string>& iconImage, std::int32_t gender) {
  if (iconImage) {
    if (auto image = DBUserIcon::portraitFromBytes(*iconImage)) return image;
  }
  return DBUserIcon::defaultPortrait(gender);
}

void afterDelay(RunLoop& loop, Duration delay, std::weak_ptr<void> owner, std::function<void()> task) {
  loop.performAfter(delay, [owner = std::move(owner), task = std::move(task)] {
    if (owner.lock()) task();
  });
}

std::shared_ptr<Label> friendsLabel(Rect frame, const std::string& text, double size, Color color) {
  auto label = std::make_shared<Label>(frame);
  label->setText(text);
  label->setFont(Font::system(size));
  label->setTextColor(color);
  label->setBackgroundColor(Color::clear());
  return label;
}

std::shared_ptr<Button> friendsButton(Rect frame, const std::string& title, const char* background,
                                      const char* backgroundDown) {
  auto button = std::make_shared<Button>(frame, background ? ButtonType::Custom : ButtonType::RoundedRect);
  button->setTitle(title, ControlState::Normal);
  button->setTitle(title, ControlState::Highlighted);
  if (background) {
    button->setBackgroundImage(Image::named(background)->stretchable(12, 0), ControlState::Normal);
    button->setTitleColor(Color::white(), ControlState::Normal);
  }
  if (backgroundDown)
    button->setBackgroundImage(Image::named(backgroundDown)->stretchable(12, 0), ControlState::Highlighted);
  return button;
}

std::shared_ptr<View> friendsTitleBar(const std::string& title, std::function<void()> back,
                                      std::shared_ptr<Button>* backButton) {
  auto bar = std::make_shared<View>(Rect::make(0, 0, 320, 44));
  bar->setBackgroundColor(style::color::brand);
  auto label = friendsLabel(Rect::make(60, 0, 200, 44), title, style::fontSize::barTitle, style::color::textOnBrand);
  label->setFont(Font::boldSystem(style::fontSize::barTitle));
  label->setTextAlignment(TextAlignment::Center);
  bar->addSubview(label);
  auto button = std::make_shared<Button>(Rect::make(6, 7, 50, 30), ButtonType::Custom);
  button->setTitle("返回", ControlState::Normal);
  button->setTitleColor(style::color::textOnBrand, ControlState::Normal);
  button->addAction([back = std::move(back)](Control&) { back(); }, ControlEvent::TouchUpInside);
  bar->addSubview(button);
  if (backButton) *backButton = button;
  return bar;
}

std::shared_ptr<View> friendsRootView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 460));
  root->setBackgroundColor(style::color::page);
  return root;
}

}  // namespace zorva::im
