// The toast, the wait overlay and the loading view on the manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMetrics.h"
#include "tests/support/ui/UiDriverInput.h"
#include "platform/ui/qt/Renderer.h"
#include "tests/platform/ui/UiFixture.h"
#include "widgets/AlertWindow.h"
#include "widgets/SplashView.h"
#include "widgets/WaitingViewController.h"

namespace zorva::ui::test {
namespace {

class ToastTest : public UiFixture {
 protected:
  ~ToastTest() override {
    AlertWindow::shareAlert()->removeSelf();
    Toaster::setShared(nullptr);
  }
  bool shownIn(const View& parent) const { return toast->superview() == &parent && !toast->hidden(); }
  std::shared_ptr<AlertWindow> toast = std::make_shared<AlertWindow>();
};

TEST_F(ToastTest, KindsPickTheirIconAndShowCentredInTheKeyWindow) {
  struct Case {
    int kind;
    const char* icon;
  } cases[] = {{0, "icon_tips_jingtan.png"}, {1, "icon_tips_xiaolian.png"}, {2, "icon_tips_kulian.png"},
               {7, "icon_tips_jingtan.png"}, {-1, "icon_tips_jingtan.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    toast->showByType(c.kind, "网络不给力", nullptr);
    EXPECT_EQ(toast->iconType(), c.kind);
    EXPECT_EQ(toast->icon().image(), Image::named(c.icon));
    ASSERT_TRUE(shownIn(*window));
    EXPECT_EQ(toast->frame(), Rect::make(80, 160, 160, 160));
    EXPECT_EQ(toast->icon().frame(), Rect::make(50, 30, 64, 64));
    EXPECT_EQ(toast->backdrop().frame(), Rect::make(0, 0, 160, 160));
    EXPECT_EQ(toast->label().text(), "网络不给力");
  }
}

TEST_F(ToastTest, FadesInStaysTwoSecondsAndLeavesItsParent) {
  toast->showWarning("已保存");
  EXPECT_DOUBLE_EQ(toast->backdrop().alpha(), AlertWindow::BackdropAlpha);
  EXPECT_NEAR(toast->backdrop().presentation(clock->now()).alpha, 0, 1e-9);
  seconds(0.25);
  EXPECT_DOUBLE_EQ(toast->backdrop().presentation(clock->now()).alpha, AlertWindow::BackdropAlpha);
  seconds(1.7);
  EXPECT_TRUE(shownIn(*window));
  seconds(0.1);  // 2.05 s: fading out
  EXPECT_DOUBLE_EQ(toast->label().alpha(), 0);
  EXPECT_TRUE(shownIn(*window));
  seconds(0.3);
  EXPECT_EQ(toast->superview(), nullptr);
  EXPECT_TRUE(toast->hidden());
}

TEST_F(ToastTest, TouchesPassUnderTheToastOnceItStartsFading) {
  int taps = 0;
  auto button = std::make_shared<Button>(Rect::make(0, 0, 320, 480));
  button->addAction([&taps](Control&) { ++taps; }, ControlEvent::TouchUpInside);
  window->addSubview(button);
  const Point centre{160, 240};
  toast->showWarning("已保存");
  driver.tapAt(centre);
  EXPECT_EQ(taps, 0) << "a toast being shown takes the touch";
  seconds(2.05);  // fading out
  ASSERT_TRUE(shownIn(*window));
  driver.tapAt(centre);
  EXPECT_EQ(taps, 1);
  toast->showOK("again");
  driver.tapAt(centre);
  EXPECT_EQ(taps, 1) << "a toast shown again takes touches again";
}

TEST_F(ToastTest, ASecondToastReplacesTheFirstAndKeepsItsFullTwoSeconds) {
  toast->showWarning("first");
  seconds(1.5);
  toast->showOK("second");
  EXPECT_EQ(toast->label().text(), "second");
  EXPECT_EQ(toast->iconType(), 1);
  EXPECT_EQ(window->subviews().back(), toast);
  seconds(1.0);  // past the first toast's two seconds
  EXPECT_TRUE(shownIn(*window));
  EXPECT_DOUBLE_EQ(toast->label().alpha(), 1);
  seconds(1.0);  // 2.0 s after the second: fading out
  EXPECT_DOUBLE_EQ(toast->label().alpha(), 0);
  seconds(0.3);
  EXPECT_EQ(toast->superview(), nullptr);
}

TEST_F(ToastTest, MissingTextShowsNothingAndPositionsOfOneOrMoreReplaceTheCentre) {
  toast->showWarning(std::nullopt);
  EXPECT_EQ(toast->superview(), nullptr);
  struct Case {
    Point pos;
    Point origin;
  } cases[] = {{{0, 0}, {80, 160}}, {{0.9, 0.5}, {80, 160}}, {{1, 0}, {1, 160}}, {{10, 20}, {10, 20}}};
  for (const Case& c : cases) {
    toast->showByPos("x", nullptr, c.pos, 0);
    EXPECT_EQ(toast->frame().origin, c.origin) << c.pos.x << "," << c.pos.y;
  }
}

TEST_F(ToastTest, AnExplicitParentHoldsOneToastAndALongTextGrowsTheBoxWithItsBacking) {
  auto parent = std::make_shared<View>(Rect::make(0, 0, 200, 300));
  window->addSubview(parent);
  auto stale = std::make_shared<AlertWindow>();
  parent->addSubview(stale);
  const std::string longText(60, 'w');
  toast->show(longText, parent.get());
  EXPECT_EQ(stale->superview(), nullptr);
  ASSERT_TRUE(shownIn(*parent));
  const Rect label = toast->label().frame();
  EXPECT_EQ(label.origin, (Point{5, 104}));
  EXPECT_EQ(label.size.width, 150);
  // As tall as the text wrapped at 100 points, more than the label's own width needs.
  EXPECT_EQ(label.size.height,
            TextMetrics::shared().size(longText, Font::system(14), Size{100, 1000}, LineBreak::CharacterWrap).height);
  EXPECT_GT(label.size.height,
            TextMetrics::shared().size(longText, Font::system(14), Size{150, 1000}, LineBreak::CharacterWrap).height);
  EXPECT_GT(label.maxY(), 160);
  // The box and its backing reach below the text, and the box stays centred in its parent.
  const Rect box = toast->frame();
  EXPECT_EQ(box.size.width, 160);
  EXPECT_GE(box.size.height, label.maxY());
  EXPECT_EQ(box.origin, (Point{20, (300 - box.size.height) / 2}));
  EXPECT_EQ(toast->backdrop().frame(), Rect::make(0, 0, 160, box.size.height));
  // Every line the label draws fits the height it was given.
  const double lines = static_cast<double>(toast->label().laidOutLines().size());
  EXPECT_GE(label.size.height, lines * TextMetrics::shared().lineHeight(Font::system(14)) - 1);
  EXPECT_EQ(toast->label().laidOutLines().size(),
            TextMetrics::shared().lines(longText, Font::system(14), 150, LineBreak::CharacterWrap, 0).size());
  // A short text again: the box is back to its 160 points.
  toast->show("好", parent.get());
  EXPECT_EQ(toast->frame(), Rect::make(20, 70, 160, 160));
}

// A toast reads the same over any screen: whatever text lies behind it, the pixels inside its box
// are the same once it has faded in ("密码更改成功" over "设置密码" used to be a jumble of both).
TEST_F(ToastTest, NothingOfTheScreenBehindShowsThroughTheToast) {
  std::string behind;
  for (int i = 0; i < 300; ++i) behind += "设置密码W";
  for (const std::string& toastText : {std::string("密码更改成功"), std::string(90, 'x')}) {
    SCOPED_TRACE(toastText);
    Bitmap pictures[2];
    Rect area;
    for (int k = 0; k < 2; ++k) {
      auto root = std::make_shared<View>(Rect::make(0, 0, 320, 480));
      root->setBackgroundColor(Color::white());
      auto text = std::make_shared<Label>(Rect::make(0, 0, 320, 480));
      text->setNumberOfLines(0);
      text->setText(k == 0 ? behind : std::string());
      root->addSubview(text);
      toast->show(toastText, root.get());
      seconds(0.3);
      // Inside the rounded corners.
      area = toast->frame().insetBy(6, 6);
      pictures[k] = renderView(*root, 1, clock->now());
    }
    int differing = 0;
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y) {
      for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
        differing += pictures[0].pixel(x, y) != pictures[1].pixel(x, y) ? 1 : 0;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(ToastTest, WithTheKeyboardUpTheToastShowsAboveIt) {
  auto field = std::make_shared<TextField>(Rect::make(10, 10, 200, 30));
  window->addSubview(field);
  UiInput input{driver, app()};
  ASSERT_TRUE(input.focus(*field));
  View* host = Keyboard::shared().hostView();
  ASSERT_NE(host, nullptr);
  toast->showWarning("above the keys");
  EXPECT_EQ(toast->superview(), host);
  EXPECT_EQ(host->subviews().back(), toast);
  field->resignFirstResponder();
  EXPECT_TRUE(shownIn(*window)) << "the keys went down under the toast: it stays on screen";
  toast->showWarning("no keys");
  EXPECT_TRUE(shownIn(*window));
}

TEST_F(ToastTest, LowerLayersToastsShowThroughThePort) {
  AlertWindow::installAsToaster();
  Toaster::showBad("连接断开");
  auto shared = AlertWindow::shareAlert();
  EXPECT_EQ(shared->superview(), window.get());
  EXPECT_EQ(shared->iconType(), 2);
  EXPECT_EQ(shared->label().text(), "连接断开");
}

class WaitingTest : public UiFixture {
 protected:
  std::shared_ptr<WaitingViewController> makeOverlay(int timeout) {
    auto overlay = std::make_shared<WaitingViewController>();
    overlay->text = "正在上传相片";
    overlay->timeoutInterval = timeout;
    window->addSubview(overlay->viewPtr());
    overlay->signalTimeout().connect(probe, &Probe::onTimeout);
    return overlay;
  }
  struct Probe {
    void onTimeout() {
      ++count;
      viewGone = overlay && overlay->view().superview() == nullptr;
    }
    int count = 0;
    bool viewGone = false;
    WaitingViewController* overlay = nullptr;
  };
  std::shared_ptr<Probe> probe = std::make_shared<Probe>();
};

TEST_F(WaitingTest, TimeOutAgainstClose) {
  struct Case {
    int timeout;
    double closeAt;  // < 0: never closed
    int signals;
  } cases[] = {{10, -1, 1}, {10, 9.9, 0}, {0, -1, 1}, {-3, -1, 1}, {2, 2.5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout);
    probe = std::make_shared<Probe>();
    auto overlay = makeOverlay(c.timeout);
    probe->overlay = overlay.get();
    EXPECT_EQ(overlay->textLabel()->text(), "正在上传相片");
    EXPECT_TRUE(overlay->activityIndicator()->isAnimating());
    if (c.closeAt >= 0) {
      seconds(c.closeAt);
      overlay->close();
    }
    seconds(11);
    EXPECT_EQ(probe->count, c.signals);
    EXPECT_EQ(overlay->view().superview(), nullptr);
    EXPECT_FALSE(overlay->timerRunning());
    if (c.signals) {
      EXPECT_TRUE(probe->viewGone);
    }
  }
}

TEST_F(WaitingTest, ReleasedBeforeItsTimeOutNeverEmits) {
  {
    auto overlay = makeOverlay(1);
    overlay->view().removeFromSuperview();
  }
  seconds(3);
  EXPECT_EQ(probe->count, 0);
}

class SplashTest : public UiFixture {};

TEST_F(SplashTest, FramesOfEachLayout) {
  SplashView splash(Rect::make(0, 0, 320, 400));
  EXPECT_EQ(splash.label().text(), "正在加载...");
  EXPECT_EQ(splash.label().tag(), SplashView::LabelTag);
  EXPECT_TRUE(splash.indicator().isAnimating());
  const double s = splash.indicator().frame().size.width;
  EXPECT_EQ(s, 37);
  EXPECT_EQ(splash.box().frame(), Rect::make(80, 150, 160, 100));
  EXPECT_EQ(splash.indicator().frame(), Rect::make(141.5, 161.5, 37, 37));
  EXPECT_EQ(splash.label().frame(), Rect::make(0, 201.5, 320, 30));

  splash.setNewFrame(Rect::make(0, 0, 200, 300));
  EXPECT_EQ(splash.box().frame(), Rect::make(80, 150, 160, 100));
  EXPECT_EQ(splash.indicator().frame(), Rect::make(81.5, 131.5, 37, 37));
  EXPECT_EQ(splash.label().center(), (Point{100, 210}));

  splash.setBlackViewFrameY(40);
  EXPECT_EQ(splash.box().frame(), Rect::make(80, 40, 160, 100));
  EXPECT_EQ(splash.indicator().frame(), Rect::make(81.5, 50, 37, 37));
  EXPECT_EQ(splash.label().frame(), Rect::make(0, 97, 200, 30));

  SplashView named(Rect::make(0, 0, 320, 400), "正在登录...");
  EXPECT_EQ(named.label().text(), "正在登录...");
  named.setTextStr("完成");
  EXPECT_EQ(named.label().text(), "完成");

  // The indicator centred in the bounds, the label under it; the channel's layout puts the label
  // 35 points lower; the label alone moves to a given y.
  named.setIndicatorFrame();
  EXPECT_EQ(named.indicator().frame(), Rect::make(141.5, 181.5, 37, 37));
  EXPECT_EQ(named.label().frame(), Rect::make(0, 221.5, 320, 30));
  named.setChannelFrame();
  EXPECT_EQ(named.indicator().frame(), Rect::make(141.5, 181.5, 37, 37));
  EXPECT_EQ(named.label().frame(), Rect::make(0, 256.5, 320, 30));
  named.setLabelY(12);
  EXPECT_EQ(named.label().frame(), Rect::make(0, 12, 320, 30));
  EXPECT_EQ(named.indicator().frame(), Rect::make(141.5, 181.5, 37, 37));
}

}  // namespace
}  // namespace zorva::ui::test
