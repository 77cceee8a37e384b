#include "app/account/PhoneBindingKit.h"

#include <fmt/format.h>

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toaster.h"
#include "platform/ui/Style.h"

namespace zorva::app {

using namespace ui;

namespace {
constexpr double kSlideSeconds = 0.2;
constexpr double kRemoveOldPageSeconds = 0.5;
constexpr const char* kResendCounting = "重发验证码（{}）";
constexpr const char* kResendIdle = "重发验证码";
constexpr const char* kCountDownNotice = "{}秒后你可以重新输入手机号";
constexpr double kGreyCounting = 0.6953125;
constexpr double kGreyIdle = 0.3046875;
constexpr double kScreenWidth = 320;
constexpr double kTitleBarHeight = 44;
}  // namespace

RunLoop& screenLoop() { return Application::shared().runLoop(); }

bool transView(View& host, std::shared_ptr<View>& current, const std::shared_ptr<View>& page, bool leftToRight,
               RunLoop& loop, const void* owner) {
  if (!page || page == current) return false;
  host.addSubview(page);
  Rect start = page->frame();
  start.origin.x = leftToRight ? -kScreenWidth : kScreenWidth;
  page->setFrame(start);
  std::shared_ptr<View> old = current;
  auto& animator = Application::shared().animator();
  animator.beginAnimations("Curl");
  animator.setAnimationDuration(kSlideSeconds);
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
  if (!old) return true;
  std::weak_ptr<View> weakOld = old;
  loop.performAfter(
      std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kRemoveOldPageSeconds)),
      [weakOld] {
        // A page slid back in meanwhile is on screen again and stays.
        auto gone = weakOld.lock();
        if (gone && gone->superview() && gone->frame().origin.x != 0) gone->removeFromSuperview();
      },
      owner, "DelOldView");
  return true;
}

bool transView(View& host, std::shared_ptr<View>& current, const std::shared_ptr<View>& page, bool leftToRight) {
  return transView(host, current, page, leftToRight, screenLoop());
}

void showWaitTip(View& host, std::shared_ptr<SplashView>& tip, const std::string& text) {
  if (tip) return;
  tip = std::make_shared<SplashView>(WaitTip::kFrame, text);
  host.addSubview(tip);
}

void closeWaitTip(std::shared_ptr<SplashView>& tip) {
  if (!tip) return;
  tip->removeFromSuperview();
  tip.reset();
}

void VerifyCountDown::start(RunLoop& loop) {
  if (left_ > 0) return;
  if (timer_) timer_->invalidate();
  left_ = kSeconds;
  timer_ = loop.scheduleTimer(std::chrono::seconds(1), true, [this](Timer&) { tick(); });
  if (views_.resend) views_.resend->setTitle(fmt::format(kResendCounting, left_), ControlState::Normal);
  if (views_.notice) views_.notice->setText(fmt::format(kCountDownNotice, left_));
  if (views_.phone) views_.phone->setEnabled(false);
}

void VerifyCountDown::tick() {
  if (--left_ >= 0) {
    if (auto& button = views_.resend) {
      button->setEnabled(false);
      button->setBackgroundImage(nullptr, ControlState::Normal);
      button->setBackgroundImage(nullptr, ControlState::Highlighted);
      button->setTitle(fmt::format(kResendCounting, left_), ControlState::Normal);
      button->setTitleColor(Color::rgb(kGreyCounting, kGreyCounting, kGreyCounting), ControlState::Normal);
    }
    if (views_.notice) views_.notice->setText(fmt::format(kCountDownNotice, left_));
    if (views_.phone) views_.phone->setEnabled(false);
    return;
  }
  end();
}

void VerifyCountDown::end() {
  stop();
  if (auto& button = views_.resend) {
    button->setEnabled(true);
    if (auto image = Image::named("btn_login_yanzheng.png"))
      button->setBackgroundImage(image->stretchable(8, 4), ControlState::Normal);
    if (auto image = Image::named("btn_login_yanzheng_down.png"))
      button->setBackgroundImage(image->stretchable(8, 4), ControlState::Highlighted);
    button->setTitle(std::string(kResendIdle), ControlState::Normal);
    button->setTitleColor(Color::rgb(kGreyIdle, kGreyIdle, kGreyIdle), ControlState::Normal);
  }
  if (views_.notice) views_.notice->setText("");
  if (views_.phone) views_.phone->setEnabled(true);
}

void VerifyCountDown::stop() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  left_ = 0;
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
