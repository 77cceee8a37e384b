#include "app/account/PhoneBindingKit.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toaster.h"
#include "platform/ui/Style.h"

namespace zorva::app {

using namespace ui;

namespace {
constexpr double kBindingSlideSeconds = 0.2;
constexpr double kRemoveOldPageSeconds = 0.5;
constexpr double kScreenWidth = 320;
constexpr double kTitleBarHeight = 44;
}  // namespace

RunLoop& screenLoop() { return Application::shared().runLoop(); }

void transView(View& host, std::shared_ptr<View>& current, const std::shared_ptr<View>& page, bool leftToRight) {
  if (!page || page == current) return;
  host.addSubview(page);
  Rect start = page->frame();
  start.origin.x = leftToRight ? -kScreenWidth : kScreenWidth;
  page->setFrame(start);
  std::shared_ptr<View> old = current;
  auto& animator = Application::shared().animator();
  animator.beginAnimations("Curl");
  animator.setAnimationDuration(kBindingSlideSeconds);
  animator.setAnimationCurve(AnimationCurve::EaseIn);
  Rect shown = page->frame();
  shown.origin.x = 0;
  page->setFrame(shown);
  if (old) {
    Rect away = old->frame();
    away.origin.x = leftToRight ? kScreenWidth : -kScreenWidth;
    old->setFrame(away);
  }
  animator.commitAnimations();
  current = page;
  if (!old) return;
  std::weak_ptr<View> weakOld = old;
  screenLoop().performAfter(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kRemoveOldPageSeconds)),
                            [weakOld] {
                              // A page slid back in meanwhile is on screen again and stays.
                              auto gone = weakOld.lock();
                              if (gone && gone->superview() && gone->frame().origin.x != 0) gone->removeFromSuperview();
                            });
}

void WaitTip::show(View& host, const std::string& text) {
  if (view_) return;
  view_ = std::make_shared<SplashView>(kFrame, text);
  host.addSubview(view_);
}

void WaitTip::close() {
  if (!view_) return;
  view_->removeFromSuperview();
  view_.reset();
}

void ScreenTimer::start(Duration interval, bool repeats, std::function<void()> tick) {
  stop();
  timer_ = screenLoop().scheduleTimer(interval, repeats, [tick = std::move(tick)](Timer&) { tick(); });
}

void ScreenTimer::stop() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

std::shared_ptr<Label> makeLabel(Rect frame, const std::string& text, double size, Color color) {
  auto label = std::make_shared<Label>(frame);
  label->setText(text);
  label->setFont(Font::system(size));
  label->setTextColor(color);
  label->setBackgroundColor(Color::clear());
  label->setNumberOfLines(0);
  return label;
}

std::shared_ptr<Button> makeButton(Rect frame, const std::string& title, const char* background,
                                   const char* backgroundDown) {
  auto button = std::make_shared<Button>(frame, background ? ButtonType::Custom : ButtonType::RoundedRect);
  button->setTitle(title, ControlState::Normal);
  if (background) {
    button->setBackgroundImage(Image::named(background)->stretchable(8, 8), ControlState::Normal);
    button->setTitleColor(Color::white(), ControlState::Normal);
  }
  if (backgroundDown)
    button->setBackgroundImage(Image::named(backgroundDown)->stretchable(8, 8), ControlState::Highlighted);
  return button;
}

std::shared_ptr<TextField> makeField(Rect frame, const std::string& placeholder) {
  auto field = std::make_shared<TextField>(frame);
  field->setPlaceholder(placeholder);
  field->setBackground(Image::named("bg_setting_input36.png")->stretchable(8, 8));
  return field;
}

std::shared_ptr<View> makePage() {
  auto page = std::make_shared<View>(Rect::make(0, kTitleBarHeight, kScreenWidth, 416));
  page->setBackgroundColor(style::color::page);
  return page;
}

std::shared_ptr<View> makeTitleBar(const std::shared_ptr<Label>& title, const std::shared_ptr<Button>& back) {
  auto bar = std::make_shared<View>(Rect::make(0, 0, kScreenWidth, kTitleBarHeight));
  bar->setBackgroundColor(style::color::brand);
  title->setFrame(Rect::make(60, 0, 200, kTitleBarHeight));
  title->setTextAlignment(TextAlignment::Center);
  title->setTextColor(Color::white());
  title->setFont(Font::boldSystem(18));
  bar->addSubview(title);
  if (back) {
    back->setFrame(Rect::make(6, 7, 50, 30));
    bar->addSubview(back);
  }
  return bar;
}

void warn(const std::string& text) { Toaster::showWarning(text); }

}  // namespace zorva::app
