#include "app/screens/DemoScreen.h"

#include <cmath>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/ui/Style.h"

namespace zorva::app {

using namespace zorva::ui;

namespace {

std::shared_ptr<Label> label(Rect frame, std::string text, Font font, Color color) {
  auto view = std::make_shared<Label>(frame);
  view->setText(std::move(text));
  view->setFont(font);
  view->setTextColor(color);
  view->setBackgroundColor(Color::clear());
  return view;
}

}  // namespace

std::shared_ptr<Window> makeDemoScreen(std::function<void(int taps)> onTap) {
  auto window = std::make_shared<Window>(Rect::make(0, 0, ScreenWidth, ScreenHeight));
  window->setBackgroundColor(style::color::page);

  auto bar = std::make_shared<View>(Rect::make(0, StatusBarHeight, ScreenWidth, 44));
  bar->setBackgroundColor(style::color::brand);
  auto title = label(Rect::make(0, 0, ScreenWidth, 44), "界面演示", Font::boldSystem(20), Color::white());
  title->setTextAlignment(TextAlignment::Center);
  bar->addSubview(title);
  window->addSubview(bar);

  window->addSubview(label(Rect::make(12, 74, 296, 24), "Hello, zorva! 你好，世界", Font::system(17), Color::black()));
  auto notice = label(Rect::make(12, 102, 200, 60), "系统通知：您的好友申请已经通过，现在可以开始聊天了。",
                      Font::system(14), style::color::textSecondary);
  notice->setNumberOfLines(0);
  notice->setLineBreakMode(LineBreak::CharacterWrap);
  window->addSubview(notice);

  auto avatar = std::make_shared<ImageView>(Image::named("demo_avatar.png"));
  avatar->setFrame(Rect::make(236, 102, 72, 72));
  avatar->layer().cornerRadius = 8;
  avatar->setClipsToBounds(true);
  window->addSubview(avatar);

  auto taps = label(Rect::make(12, 180, 296, 20), "按钮还没有被点过", Font::system(14), style::color::link);
  auto button = std::make_shared<Button>(Rect::make(12, 206, 140, 40), ButtonType::RoundedRect);
  button->setTitle("点我 Tap", ControlState::Normal);
  auto count = std::make_shared<int>(0);
  button->addAction(
      [taps, count, onTap](Control&) {
        ++*count;
        taps->setText("按钮点了 " + std::to_string(*count) + " 次");
        if (onTap) onTap(*count);
      },
      ControlEvent::TouchUpInside);
  window->addSubview(button);
  window->addSubview(taps);

  auto custom = std::make_shared<Button>(Rect::make(168, 206, 140, 40), ButtonType::Custom);
  if (auto background = Image::named("demo_button_bg.png")) {
    custom->setBackgroundImage(background->stretchable(12, 0), ControlState::Normal);
  }
  custom->setTitle("登录", ControlState::Normal);
  custom->setTitleColor(Color::white(), ControlState::Normal);
  window->addSubview(custom);

  auto turned = std::make_shared<View>(Rect::make(30, 280, 120, 60));
  turned->setBackgroundColor(style::color::noticeTint);
  turned->layer().borderWidth = 2;
  turned->layer().borderColor = style::color::notice;
  turned->setTransform(AffineTransform::rotation(-12 * M_PI / 180));
  auto turnedText = label(Rect::make(0, 0, 120, 60), "转了 12°", Font::system(16), Color::black());
  turnedText->setTextAlignment(TextAlignment::Center);
  turned->addSubview(turnedText);
  window->addSubview(turned);

  auto under = std::make_shared<View>(Rect::make(180, 280, 110, 60));
  under->setBackgroundColor(style::color::negative);
  window->addSubview(under);
  auto faded = std::make_shared<View>(Rect::make(210, 300, 100, 60));
  faded->setBackgroundColor(style::color::brand);
  faded->setAlpha(0.5);
  faded->addSubview(label(Rect::make(6, 20, 90, 20), "alpha 0.5", Font::system(14), Color::white()));
  window->addSubview(faded);

  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
  spinner->sizeToFit();
  spinner->setCenter(Point{160, 400});
  window->addSubview(spinner);
  spinner->startAnimating();
  auto footer = label(Rect::make(0, 440, ScreenWidth, 20), "zorva · 320×480", Font::system(12), style::color::textTertiary);
  footer->setTextAlignment(TextAlignment::Center);
  window->addSubview(footer);
  return window;
}

}  // namespace zorva::app
