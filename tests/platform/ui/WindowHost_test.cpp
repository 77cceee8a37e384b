#include "platform/ui/qt/WindowHost.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/QtSession.h"

namespace zorva::ui {
namespace {

class FocusView : public View {
 public:
  using View::View;
  bool canBecomeFirstResponder() const override { return true; }
};

// The window host on the offscreen platform, with Qt's events reaching it only through the run
// loop's drive of GLib's main context (events are posted, never sent directly).
class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    session_ = QtSession::start("offscreen", error);
    ASSERT_TRUE(session_) << error;
    ASSERT_TRUE(session_->joinRunLoop(loop_, error)) << error;
    Application::setShared(std::make_unique<Application>(loop_));
    window_ = std::make_shared<Window>(Rect::make(0, 0, ScreenWidth, ScreenHeight));
    window_->setBackgroundColor(Color::white());
    button_ = std::make_shared<Button>(Rect::make(20, 40, 100, 40), ButtonType::RoundedRect);
    button_->setTitle("Tap", ControlState::Normal);
    button_->addAction([this](Control&) { ++taps_; }, ControlEvent::TouchUpInside);
    label_ = std::make_shared<Label>(Rect::make(20, 100, 200, 30));
    window_->addSubview(button_);
    window_->addSubview(label_);
    window_->makeKeyAndVisible();
    host_ = std::make_unique<WindowHost>(*session_, Application::shared(), 2);
    host_->show();
    surface_ = QGuiApplication::topLevelWindows().value(0);
    ASSERT_NE(surface_, nullptr);
  }
  void TearDown() override {
    host_.reset();
    window_.reset();
    Application::setShared(nullptr);
    session_.reset();
  }

  // Runs the loop (and with it Qt) until the condition holds; a generous real-time guard ends a
  // run that never gets there.
  bool runUntil(const std::function<bool()>& condition) {
    auto check = loop_.scheduleTimer(std::chrono::milliseconds(2), true, [&](Timer&) {
      if (condition()) loop_.stop();
    });
    auto guard = loop_.scheduleTimer(std::chrono::seconds(20), false, [&](Timer&) { loop_.stop(); });
    loop_.run();
    check->invalidate();
    guard->invalidate();
    return condition();
  }

  void postMouse(QEvent::Type type, QPointF pixels) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QCoreApplication::postEvent(surface_, new QMouseEvent(type, pixels, pixels, Qt::LeftButton, held, Qt::NoModifier));
  }

  RunLoop loop_;
  std::unique_ptr<QtSession> session_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<Button> button_;
  std::shared_ptr<Label> label_;
  std::unique_ptr<WindowHost> host_;
  QWindow* surface_ = nullptr;
  int taps_ = 0;
};

TEST_F(WindowHostTest, ClicksBecomeTouchesAtTheWindowsScale) {
  ASSERT_TRUE(runUntil([&] { return host_->paintCount() > 0; }));
  struct Case {
    QPointF press;
    QPointF release;
    int taps;
  };
  // The button covers (20, 40)-(120, 80) points, (40, 80)-(240, 160) pixels at scale 2.
  for (const auto& c : {Case{{140, 120}, {140, 120}, 1}, Case{{230, 150}, {236, 152}, 2},
                        Case{{140, 170}, {140, 170}, 2}, Case{{140, 120}, {600, 900}, 2}}) {
    SCOPED_TRACE(std::to_string(c.press.x()) + "," + std::to_string(c.press.y()));
    postMouse(QEvent::MouseButtonPress, c.press);
    postMouse(QEvent::MouseMove, c.release);
    postMouse(QEvent::MouseButtonRelease, c.release);
    bool flushed = false;
    QCoreApplication::postEvent(surface_, new QEvent(QEvent::User));  // behind the clicks
    loop_.post([&] { flushed = true; });
    runUntil([&] { return flushed && taps_ >= c.taps && !button_->isTracking(); });
    EXPECT_EQ(taps_, c.taps);
  }
}

TEST_F(WindowHostTest, RepaintsAfterATurnThatChangedTheTree) {
  ASSERT_TRUE(runUntil([&] { return host_->paintCount() > 0; }));
  const int before = host_->paintCount();
  auto inked = [&] {
    const Bitmap picture = host_->lastPicture();
    int count = 0;
    for (int y = 200; y < 260; ++y) {
      for (int x = 40; x < 440; ++x) count += (picture.pixel(x, y) >> 8) != 0xffffffu ? 1 : 0;
    }
    return count;
  };
  EXPECT_EQ(inked(), 0);
  // Every change is drawn, not only the first after the window appeared.
  int painted = before;
  for (const char* text : {"画出来了 drawn", "", "又画了一次 again"}) {
    SCOPED_TRACE(text);
    loop_.post([&] { label_->setText(text); });
    ASSERT_TRUE(runUntil([&] { return host_->paintCount() > painted; }));
    painted = host_->paintCount();
    EXPECT_EQ(inked() > 50, *text != '\0');
  }
  EXPECT_EQ(host_->lastPicture().width(), 640);
  EXPECT_EQ(host_->lastPicture().height(), 960);
}

TEST_F(WindowHostTest, ClosingTheWindowRunsTheCloseHandler) {
  bool closed = false;
  host_->setCloseHandler([&] { closed = true; });
  QCoreApplication::postEvent(surface_, new QCloseEvent());
  ASSERT_TRUE(runUntil([&] { return closed; }));
}

TEST_F(WindowHostTest, KeysAndInputMethodCommitsGoToTheFirstResponder) {
  auto focus = std::make_shared<FocusView>(Rect::make(0, 200, 100, 30));
  window_->addSubview(focus);
  std::vector<std::string> received;
  host_->setKeyHandler([&](Responder& responder, const KeyInput& key) {
    EXPECT_EQ(&responder, focus.get());
    received.push_back(key.kind == KeyInput::Kind::Text ? key.text + (key.fromInputMethod ? " (im)" : "")
                                                         : "#" + std::to_string(static_cast<int>(key.kind)));
    return true;
  });
  // Nothing has the focus: keys are dropped.
  QCoreApplication::postEvent(surface_, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  bool flushed = false;
  loop_.post([&] { flushed = true; });
  runUntil([&] { return flushed; });
  EXPECT_TRUE(received.empty());

  ASSERT_TRUE(focus->becomeFirstResponder());
  QCoreApplication::postEvent(surface_, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
  QCoreApplication::postEvent(surface_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
  auto* commit = new QInputMethodEvent();
  commit->setCommitString(QStringLiteral("你好"));
  QCoreApplication::postEvent(surface_, commit);
  QCoreApplication::postEvent(surface_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
  ASSERT_TRUE(runUntil([&] { return received.size() >= 4; }));
  EXPECT_EQ(received, (std::vector<std::string>{"b", "#1", "你好 (im)", "#3"}));
}

}  // namespace
}  // namespace zorva::ui

namespace zorva::ui {
namespace {

TEST(QtSession, KeepsTheVncServerOnTheLoopbackInterface) {
  struct Case {
    const char* platform;
    const char* expected;  // null: refused
  };
  const Case cases[] = {
      {"vnc", "vnc:addr=127.0.0.1"},
      {"vnc:port=5901", "vnc:port=5901:addr=127.0.0.1"},
      {"vnc:addr=127.0.0.1:port=5901", "vnc:addr=127.0.0.1:port=5901"},
      {"vnc:size=640x960:addr=127.0.0.2", "vnc:size=640x960:addr=127.0.0.2"},
      {"vnc:addr=::1", nullptr},  // the platform string splits at every colon
      {"vnc:addr=0.0.0.0", nullptr},
      {"vnc:addr=192.168.1.4", nullptr},
      {"vnc:addr=localhost", nullptr},  // Qt would not read it, and would listen everywhere
      {"vnc:addr=", nullptr},
      {"offscreen", "offscreen"},
      {"xcb", "xcb"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform);
    std::string error;
    const auto safe = QtSession::keepVncOnLoopback(c.platform, error);
    if (c.expected == nullptr) {
      EXPECT_FALSE(safe);
      EXPECT_NE(error.find("loopback"), std::string::npos) << error;
    } else {
      ASSERT_TRUE(safe) << error;
      EXPECT_EQ(*safe, c.expected);
    }
  }
}

}  // namespace
}  // namespace zorva::ui
