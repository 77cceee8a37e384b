#include "platform/ui/qt/WindowHost.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ResidentPages.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Vibration.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/QtSession.h"

namespace zorva::ui {
namespace {

class FocusView : public View {
 public:
  using View::View;
  bool canBecomeFirstResponder() const override { return true; }
};

// Sees the events Qt delivers to the window, so that a test can wait until everything it posted
// before a marker has been handled: Qt delivers one receiver's posted events in the order they were
// posted, while the run loop's own tasks run in no set order with them.
class DeliveryWitness : public QObject {
 public:
  explicit DeliveryWitness(QObject& watched) { watched.installEventFilter(this); }
  int markersSeen() const { return markers_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::User) ++markers_;
    return false;
  }

 private:
  int markers_ = 0;
};

// Real time for timers; a calendar reading the test may set, which stands still until it is set
// again (the status-bar clock reads it).
class SettableWallClock : public Clock {
 public:
  TimePoint now() const override { return Clock::system()->now(); }
  WallTime wallNow() const override {
    std::lock_guard lock(mutex_);
    return wall_ ? *wall_ : Clock::system()->wallNow();
  }
  void setWallTime(WallTime wall) {
    std::lock_guard lock(mutex_);
    wall_ = wall;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<WallTime> wall_;
};

// What the application delegate hears of the life cycle, in order.
class LifeCycleRecorder : public ApplicationDelegate {
 public:
  void applicationDidBecomeActive() override { calls.push_back("active"); }
  void applicationWillResignActive() override { calls.push_back("resign"); }
  void applicationDidEnterBackground() override { calls.push_back("background"); }
  void applicationWillEnterForeground() override { calls.push_back("foreground"); }
  std::vector<std::string> calls;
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
    witness_ = std::make_unique<DeliveryWitness>(*surface_);
  }
  void TearDown() override {
    witness_.reset();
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

  // Posts a marker behind what the test has posted to the window and runs until Qt has delivered
  // it: the window has handled everything posted before it then (keys and touches are handled
  // while Qt delivers them).
  bool deliverPosted() {
    const int before = witness_->markersSeen();
    QCoreApplication::postEvent(surface_, new QEvent(QEvent::User));
    return runUntil([&] { return witness_->markersSeen() > before; });
  }

  void postMouse(QEvent::Type type, QPointF pixels) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QCoreApplication::postEvent(surface_, new QMouseEvent(type, pixels, pixels, Qt::LeftButton, held, Qt::NoModifier));
  }

  std::shared_ptr<SettableWallClock> clock_ = std::make_shared<SettableWallClock>();
  RunLoop loop_{clock_};
  std::unique_ptr<QtSession> session_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<Button> button_;
  std::shared_ptr<Label> label_;
  std::unique_ptr<WindowHost> host_;
  QWindow* surface_ = nullptr;
  std::unique_ptr<DeliveryWitness> witness_;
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
    ASSERT_TRUE(deliverPosted());
    EXPECT_EQ(taps_, c.taps);
    EXPECT_FALSE(button_->isTracking());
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

// What was freed while the window was in use (a screen left, a recording played, a call ended) goes
// back to the system once the window has drawn nothing for two seconds: not while it still draws,
// and once per rest.
TEST_F(WindowHostTest, FreedMemoryGoesBackOnceTheWindowHasRestedAfterDrawing) {
  // The status-bar clock stands still: no minute's repaint.
  clock_->setWallTime(WallTime(std::chrono::hours(24 * 365 * 50)));
  ASSERT_TRUE(runUntil([&] { return host_->paintCount() > 0; }));
  ASSERT_TRUE(runUntil([&] { return host_->memoryReleases() > 0; })) << "nothing given back after the first picture";
  const int atFirstRest = host_->memoryReleases();

  // Three seconds of drawing, a change every tenth of a second.
  using Steady = std::chrono::steady_clock;
  const auto start = Steady::now();
  auto lastPainted = Steady::now();
  Steady::duration longestGap{};
  int painted = host_->paintCount();
  auto lastPosted = Steady::now();  // the last picture was drawn after this
  for (int change = 0; Steady::now() - start < std::chrono::seconds(3); ++change) {
    lastPosted = Steady::now();
    loop_.post([&, change] { label_->setText("第" + std::to_string(change) + "次"); });
    ASSERT_TRUE(runUntil([&] { return host_->paintCount() > painted; }));
    painted = host_->paintCount();
    longestGap = std::max(longestGap, Steady::now() - lastPainted);
    lastPainted = Steady::now();
    bool spaced = false;
    auto wait = loop_.scheduleTimer(std::chrono::milliseconds(100), false, [&](Timer&) { spaced = true; });
    ASSERT_TRUE(runUntil([&] { return spaced; }));
    longestGap = std::max(longestGap, Steady::now() - lastPainted);
  }
  // (A machine so loaded that the window stood still for the rest period meanwhile rested indeed.)
  if (longestGap < std::chrono::milliseconds(1500)) {
    EXPECT_EQ(host_->memoryReleases(), atFirstRest) << "given back while the window was still drawing";
  }
  const int beforeRest = host_->memoryReleases();
  ASSERT_TRUE(runUntil([&] { return host_->memoryReleases() > beforeRest; })) << "nothing given back at rest";
  EXPECT_GE(Steady::now() - lastPosted, std::chrono::seconds(2));
  EXPECT_EQ(host_->memoryReleases(), beforeRest + 1);
  // At rest it stays at that: nothing is drawn, nothing more to give back.
  bool waited = false;
  auto wait = loop_.scheduleTimer(std::chrono::milliseconds(2500), false, [&](Timer&) { waited = true; });
  ASSERT_TRUE(runUntil([&] { return waited; }));
  EXPECT_EQ(host_->memoryReleases(), beforeRest + 1);
}

// The resident kilobytes of the font files the process maps.
long fontPagesKb() {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool font = false;
  long kb = 0;
  while (std::getline(smaps, line)) {
    const auto dash = line.find('-');
    if (dash != std::string::npos && line.find_first_not_of("0123456789abcdef") == dash) {
      const auto path = line.find('/');
      font = path != std::string::npos && isFontFile(std::string_view(line).substr(path));
      continue;
    }
    if (font && line.rfind("Rss:", 0) == 0) kb += std::stol(line.substr(4));
  }
  return kb;
}

// Text drawn reads its glyphs from the font's file, whose pages around them stay resident: once the
// window rests they are given back with the rest (the glyphs drawn stay in the drawing's caches).
TEST_F(WindowHostTest, TheFontFilesPagesReadForTextGoBackWhenTheWindowRests) {
  clock_->setWallTime(WallTime(std::chrono::hours(24 * 365 * 50)));
  ASSERT_TRUE(runUntil([&] { return host_->paintCount() > 0; }));
  ASSERT_TRUE(runUntil([&] { return host_->memoryReleases() > 0; }));
  const int painted = host_->paintCount(), released = host_->memoryReleases();
  loop_.post([&] { label_->setText("语音大厅公屏麦序录音详情最新录音发布动听现场劲爆体育"); });
  ASSERT_TRUE(runUntil([&] { return host_->paintCount() > painted; }));
  ASSERT_GT(fontPagesKb(), 64) << "drawing the text read nothing of a font's file";
  ASSERT_TRUE(runUntil([&] { return host_->memoryReleases() > released; })) << "nothing given back at rest";
  EXPECT_LT(fontPagesKb(), 64);
}

// The window's real states drive the application: shown and focused is active, the focus lost
// resigns, minimised or hidden goes to the background, shown again comes back and becomes active.
TEST_F(WindowHostTest, TheWindowsStatesDriveTheApplicationsLifeCycle) {
  auto recorder = std::make_shared<LifeCycleRecorder>();
  Application& application = Application::shared();
  application.delegate = recorder;
  const auto reaches = [&](AppState state) { return runUntil([&] { return application.applicationState() == state; }); };
  ASSERT_TRUE(reaches(AppState::Active)) << "the shown window takes the focus";
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"active"});

  QWindow other;
  other.resize(50, 50);
  other.show();
  other.requestActivate();
  ASSERT_TRUE(reaches(AppState::Inactive)) << "another window took the focus";
  surface_->requestActivate();
  ASSERT_TRUE(reaches(AppState::Active));
  surface_->hide();
  ASSERT_TRUE(reaches(AppState::Background));
  host_->show();
  ASSERT_TRUE(reaches(AppState::Active));
  surface_->showMinimized();
  ASSERT_TRUE(reaches(AppState::Background));
  surface_->showNormal();
  surface_->requestActivate();
  ASSERT_TRUE(reaches(AppState::Active));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"active", "resign", "active", "resign", "background", "foreground",
                                                       "active", "resign", "background", "foreground", "active"}));
}

// The status bar shows the time of day: a new minute is drawn although nothing else changed. The
// wait's check copies the picture twice, which takes longer than its 2 ms interval under the
// sanitizers: the loop must still leave room for the window's repaint between the checks.
TEST_F(WindowHostTest, TheStatusBarClockIsRedrawnWhenTheMinuteChanges) {
  clock_->setWallTime(WallTime(std::chrono::seconds(1'700'042'430)));  // 10:00:30 UTC
  ASSERT_TRUE(runUntil([&] { return host_->paintCount() > 0; }));
  const Bitmap before = host_->lastPicture();
  // The next minute begins while the wait below is checking.
  loop_.performAfter(std::chrono::milliseconds(30),
                     [&] { clock_->setWallTime(WallTime(std::chrono::seconds(1'700'042'460))); });
  // Other pictures may come first (the window settling); wait for one whose clock differs.
  auto clockChanged = [&] {
    const Bitmap now = host_->lastPicture();
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (before.pixel(x, y) != now.pixel(x, y)) return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(runUntil(clockChanged)) << "the clock in the status bar (40 pixels at scale 2) shows the new minute";
  const Bitmap after = host_->lastPicture();
  int below = 0;
  for (int y = 40; y < 960; ++y) {
    for (int x = 0; x < 640; ++x) below += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
  }
  EXPECT_EQ(below, 0);
}

TEST_F(WindowHostTest, ClosingTheWindowRunsTheCloseHandler) {
  bool closed = false;
  host_->setCloseHandler([&] { closed = true; });
  QCoreApplication::postEvent(surface_, new QCloseEvent());
  ASSERT_TRUE(runUntil([&] { return closed; }));
}

// A vibration reaches the person through the window while it lives, and not after.
TEST_F(WindowHostTest, AVibrationAsksForAttentionThroughTheWindowWhileItLives) {
  ASSERT_TRUE(Vibration::hasAttention());
  EXPECT_EQ(Vibration::vibrate(), 1) << "the window's attention alone (no buzz installed)";
  host_.reset();
  EXPECT_FALSE(Vibration::hasAttention());
  EXPECT_EQ(Vibration::vibrate(), 0);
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
  ASSERT_TRUE(deliverPosted());
  EXPECT_TRUE(received.empty());

  ASSERT_TRUE(focus->becomeFirstResponder());
  QCoreApplication::postEvent(surface_, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
  QCoreApplication::postEvent(surface_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
  auto* commit = new QInputMethodEvent();
  commit->setCommitString(QStringLiteral("你好"));
  QCoreApplication::postEvent(surface_, commit);
  QCoreApplication::postEvent(surface_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
  // The editing shortcuts arrive as their own keys, never as the letters they hold.
  for (const auto& [key, letter] : {std::pair{Qt::Key_A, "a"}, {Qt::Key_C, "c"}, {Qt::Key_X, "x"}, {Qt::Key_V, "v"}}) {
    QCoreApplication::postEvent(surface_, new QKeyEvent(QEvent::KeyPress, key, Qt::ControlModifier, letter));
  }
  ASSERT_TRUE(runUntil([&] { return received.size() >= 8; }));
  EXPECT_EQ(received, (std::vector<std::string>{"b", "#1", "你好 (im)", "#3", "#12", "#13", "#14", "#15"}));
}

// The paging keys move the list under the pointer, as the wheel does; End and Home only when no
// field takes them (in a field they move the caret).
TEST_F(WindowHostTest, PagingKeysScrollTheListUnderThePointerUnlessAFieldTakesThem) {
  auto list = std::make_shared<ScrollView>(Rect::make(0, 200, ScreenWidth, 200));
  list->setContentSize(Size{ScreenWidth, 1000});
  window_->addSubview(list);
  std::vector<KeyInput::Kind> taken;
  bool fieldTakesKeys = false;
  host_->setKeyHandler([&](Responder&, const KeyInput& key) {
    if (fieldTakesKeys) taken.push_back(key.kind);
    return fieldTakesKeys;
  });
  auto focus = std::make_shared<FocusView>(Rect::make(0, 420, 100, 30));
  window_->addSubview(focus);
  ASSERT_TRUE(focus->becomeFirstResponder());
  // The pointer over the list (the window's scale is 2).
  QCoreApplication::postEvent(surface_, new QMouseEvent(QEvent::MouseMove, QPointF(100, 600), QPointF(100, 600),
                                                        Qt::NoButton, Qt::NoButton, Qt::NoModifier));
  // Each key is pressed once the list rests where the key before left it, and the test waits for
  // the list to get where the key takes it (Qt's events and the loop's own work come in no set order).
  const auto press = [&](Qt::Key key, double to) {
    QCoreApplication::postEvent(surface_, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    return runUntil([&] { return list->contentOffset().y == to; });
  };
  EXPECT_TRUE(press(Qt::Key_PageDown, 160)) << "a screenful less one line";
  EXPECT_TRUE(press(Qt::Key_End, 800));
  EXPECT_TRUE(press(Qt::Key_PageUp, 640));
  EXPECT_TRUE(press(Qt::Key_Home, 0));
  fieldTakesKeys = true;
  QCoreApplication::postEvent(surface_, new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
  ASSERT_TRUE(runUntil([&] { return !taken.empty(); }));
  EXPECT_EQ(taken, std::vector<KeyInput::Kind>{KeyInput::Kind::End});
  EXPECT_EQ(list->contentOffset().y, 0) << "the field's caret moves, not the list";
  EXPECT_TRUE(press(Qt::Key_PageDown, 160)) << "no field pages";
  EXPECT_EQ(taken.size(), 1u);
}

// The input method learns where the focused field's caret is and what the field takes, and its
// composition shows in the field until committed.
TEST_F(WindowHostTest, TheInputMethodFollowsTheFocusedField) {
  host_->setKeyHandler(&handleKeyInput);
  auto phone = std::make_shared<TextField>(Rect::make(20, 200, 200, 30));
  phone->keyboardType = KeyboardType::NumberPad;
  auto secret = std::make_shared<TextField>(Rect::make(20, 240, 200, 30));
  secret->setSecureTextEntry(true);
  window_->addSubview(phone);
  window_->addSubview(secret);
  ASSERT_TRUE(runUntil([&] { return host_->paintCount() > 0; }));
  const int told = host_->inputMethodUpdates();
  ASSERT_TRUE(phone->focus());
  phone->setText("138");
  ASSERT_TRUE(runUntil([&] { return host_->inputMethodUpdates() > told; })) << "told of the new first responder";

  QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle | Qt::ImHints | Qt::ImSurroundingText);
  QCoreApplication::sendEvent(surface_, &query);
  EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
  const QRectF caret = query.value(Qt::ImCursorRectangle).toRectF();
  const Rect expected = phone->convertRectToView(phone->caretRect(), nullptr);
  EXPECT_NEAR(caret.x(), expected.minX() * 2, 0.01) << "in the window's pixels at scale 2";
  EXPECT_NEAR(caret.y(), expected.minY() * 2, 0.01);
  EXPECT_GT(caret.height(), 20);
  EXPECT_TRUE(query.value(Qt::ImHints).toInt() & Qt::ImhDigitsOnly);
  EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), QStringLiteral("138"));

  ASSERT_TRUE(secret->focus());
  ASSERT_TRUE(runUntil([&] { return host_->inputMethodUpdates() > told + 1; }));
  QInputMethodQueryEvent hidden(Qt::ImHints | Qt::ImSurroundingText);
  QCoreApplication::sendEvent(surface_, &hidden);
  EXPECT_TRUE(hidden.value(Qt::ImHints).toInt() & Qt::ImhHiddenText);
  EXPECT_FALSE(hidden.value(Qt::ImSurroundingText).isValid()) << "a password is not handed out";

  ASSERT_TRUE(phone->focus());
  QList<QInputMethodEvent::Attribute> none;
  QCoreApplication::postEvent(surface_, new QInputMethodEvent(QStringLiteral("zhong"), none));
  ASSERT_TRUE(runUntil([&] { return phone->markedText() == "zhong"; }));
  EXPECT_EQ(phone->text(), "138");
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
