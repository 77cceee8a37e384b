#include "platform/ui/Control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

class ControlEvents : public test::UiFixture {
 protected:
  ControlEvents() {
    button->setFrame(Rect::make(60, 100, 200, 44));
    window->addSubview(button);
    const std::pair<std::uint32_t, const char*> names[] = {{ControlEvent::TouchDown, "down"},
                                                           {ControlEvent::TouchUpInside, "up-inside"},
                                                           {ControlEvent::TouchUpOutside, "up-outside"},
                                                           {ControlEvent::TouchCancel, "cancel"}};
    for (const auto& [event, name] : names) {
      button->addAction([this, n = std::string(name)](Control& sender) {
        events.push_back(n + (sender.highlighted() ? "*" : ""));
      }, event);
    }
  }
  std::shared_ptr<Button> button = std::make_shared<Button>(Rect{}, ButtonType::Custom);
  std::vector<std::string> events;  // "*" marks a highlighted sender
};

TEST_F(ControlEvents, TouchSequencesGiveTheToolkitsEvents) {
  struct Case {
    const char* name;
    std::function<void(Application&, UiDriver&, Button&)> touch;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"tap", [](auto&, UiDriver& d, Button& b) { d.tap(b); }, {"down*", "up-inside"}},
      {"release outside", [](auto&, UiDriver& d, Button& b) { d.press(b), d.release(b, false); }, {"down*", "up-outside"}},
      {"cancelled", [](auto&, UiDriver& d, Button& b) { d.press(b), d.cancelTouch(b); }, {"down*", "cancel"}},
      {"disabled",
       [](auto& a, UiDriver& d, Button& b) {
         b.setEnabled(false);
         EXPECT_FALSE(d.tap(b));
         EXPECT_NE(d.lastError().find("disabled"), std::string::npos);
         a.dispatchTouch(TouchPhase::Began, {160, 122}, 1);
         a.dispatchTouch(TouchPhase::Ended, {160, 122}, 1);
       },
       {}},
      // Within the tracking slop a release still counts as inside.
      {"release just outside",
       [](auto& f, UiDriver& d, Button& b) {
         d.press(b);
         f.dispatchTouch(TouchPhase::Moved, {270, 122}, 9001);
         f.dispatchTouch(TouchPhase::Ended, {270, 122}, 9001);
       },
       {"down*", "up-inside"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    button->setEnabled(true);
    c.touch(app(), driver, *button);
    EXPECT_EQ(events, c.expected);
    EXPECT_FALSE(button->highlighted());
  }
}

TEST_F(ControlEvents, HighlightFollowsTheTouchAndTitlesFollowTheState) {
  button->setTitle("登录", ControlState::Normal);
  button->setTitle("松开", ControlState::Highlighted);
  EXPECT_EQ(button->currentTitle(), "登录");
  ASSERT_TRUE(driver.press(*button));
  EXPECT_TRUE(button->highlighted());
  EXPECT_EQ(button->currentTitle(), "松开");
  EXPECT_EQ(button->titleLabel().text(), "松开");
  driver.release(*button, true);
  EXPECT_EQ(button->currentTitle(), "登录");
  // A state with nothing set falls back to the normal one.
  button->setSelected(true);
  EXPECT_EQ(button->currentTitle(), "登录");
}

TEST_F(ControlEvents, ActionsNeedTheirTargetAlive) {
  auto target = std::make_shared<Object>();
  int runs = 0;
  button->addTarget(target, [&](Control&) { ++runs; }, ControlEvent::TouchUpInside);
  driver.tap(*button);
  EXPECT_EQ(runs, 1);
  target.reset();
  driver.tap(*button);
  EXPECT_EQ(runs, 1);
}

TEST_F(ControlEvents, ButtonBeatsATapRecognizerAbove) {
  auto tap = std::make_shared<TapGestureRecognizer>();
  int taps = 0;
  tap->addTarget({}, [&](GestureRecognizer&) { ++taps; });
  window->addGestureRecognizer(tap);
  driver.tap(*button);
  EXPECT_EQ(events, (std::vector<std::string>{"down*", "up-inside"}));
  EXPECT_EQ(taps, 0);
  driver.tapAt({10, 400});
  EXPECT_EQ(taps, 1);
  // A disabled button ignores the touch: the recogniser above gets it.
  button->setEnabled(false);
  driver.tapAt({160, 122});
  EXPECT_EQ(taps, 2);
}

class Gestures : public test::UiFixture {
 protected:
  Gestures() {
    view->setFrame(Rect::make(0, 100, 320, 200));
    window->addSubview(view);
  }
  std::shared_ptr<View> view = std::make_shared<View>();
  std::vector<GestureState> states;
  void watch(GestureRecognizer& r) {
    r.addTarget({}, [this](GestureRecognizer& g) { states.push_back(g.state()); });
  }
};

TEST_F(Gestures, LongPressBeginsAfterHalfASecondOnTheClock) {
  auto press = std::make_shared<LongPressGestureRecognizer>();
  watch(*press);
  view->addGestureRecognizer(press);
  ASSERT_TRUE(driver.press(*view));
  driver.advanceSeconds(0.45);
  EXPECT_TRUE(states.empty());
  driver.advanceSeconds(0.1);
  EXPECT_EQ(states, std::vector<GestureState>{GestureState::Began});
  driver.release(*view);
  EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Ended}));

  // A short press is no long press.
  states.clear();
  driver.tap(*view);
  driver.advanceSeconds(1);
  EXPECT_TRUE(states.empty());
}

TEST_F(Gestures, PanReportsTranslationAndCancelsTheViewsTouches) {
  struct Recorder : View {
    int began = 0, ended = 0, cancelled = 0;
    void touchesBegan(const TouchSet&, const Event&) override { ++began; }
    void touchesEnded(const TouchSet&, const Event&) override { ++ended; }
    void touchesCancelled(const TouchSet&, const Event&) override { ++cancelled; }
  };
  auto recorder = std::make_shared<Recorder>();
  recorder->setFrame(view->bounds());
  view->addSubview(recorder);
  auto pan = std::make_shared<PanGestureRecognizer>();
  Point last;
  pan->addTarget({}, [&](GestureRecognizer& g) {
    states.push_back(g.state());
    last = static_cast<PanGestureRecognizer&>(g).translationInView(view.get());
  });
  view->addGestureRecognizer(pan);
  driver.pan(*view, {0, 60}, 4);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), GestureState::Began);
  EXPECT_EQ(states.back(), GestureState::Ended);
  EXPECT_EQ(last, (Point{0, 60}));
  EXPECT_EQ(recorder->began, 1);
  EXPECT_EQ(recorder->cancelled, 1);
  EXPECT_EQ(recorder->ended, 0);

  // Too small a move is a plain touch for the view.
  states.clear();
  driver.pan(*view, {3, 3}, 2);
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(recorder->ended, 1);
}

// A touch the system takes back (on the desktop: a press arriving before the last one's release
// reached the window) ends a gesture under way as Cancelled and keeps a waiting long press from ever
// beginning; a recognizer switched off mid-gesture cancels it too, and one taken off its view hears
// nothing more.
TEST_F(Gestures, ATakenBackTouchOrASwitchedOffRecognizerCancelsTheGesture) {
  const auto touch = [&](TouchPhase phase, double y) {
    app().dispatchTouch(phase, Point{160, y}, 7);
    driver.settle();
  };
  using S = GestureState;
  const auto endsWith = [&](S last) { return !states.empty() && states.front() == S::Began && states.back() == last; };

  auto pan = std::make_shared<PanGestureRecognizer>();
  watch(*pan);
  view->addGestureRecognizer(pan);
  touch(TouchPhase::Began, 150);
  touch(TouchPhase::Moved, 180);
  touch(TouchPhase::Moved, 210);
  touch(TouchPhase::Cancelled, 210);
  EXPECT_TRUE(endsWith(S::Cancelled));

  states.clear();
  touch(TouchPhase::Began, 150);
  touch(TouchPhase::Moved, 180);
  pan->setEnabled(false);
  EXPECT_TRUE(endsWith(S::Cancelled));
  const std::size_t heard = states.size();
  touch(TouchPhase::Moved, 210);
  touch(TouchPhase::Ended, 210);
  EXPECT_EQ(states.size(), heard) << "a switched-off recognizer hears no more of the touch";

  pan->setEnabled(true);
  view->removeGestureRecognizer(pan.get());
  EXPECT_TRUE(view->gestureRecognizers().empty());
  states.clear();
  touch(TouchPhase::Began, 150);
  touch(TouchPhase::Moved, 210);
  touch(TouchPhase::Ended, 210);
  EXPECT_TRUE(states.empty()) << "taken off its view";

  auto press = std::make_shared<LongPressGestureRecognizer>();
  watch(*press);
  view->addGestureRecognizer(press);
  touch(TouchPhase::Began, 150);
  driver.advanceSeconds(0.2);
  touch(TouchPhase::Cancelled, 150);
  driver.advanceSeconds(1);
  EXPECT_TRUE(states.empty()) << "a long press taken back before its time never begins";
  touch(TouchPhase::Began, 150);
  driver.advanceSeconds(0.6);
  touch(TouchPhase::Cancelled, 150);
  EXPECT_EQ(states, (std::vector<S>{S::Began, S::Cancelled}));
}

TEST_F(Gestures, UnhandledTouchesClimbTheResponderChain) {
  struct Catcher : View {
    int began = 0;
    void touchesBegan(const TouchSet&, const Event&) override { ++began; }
  };
  auto catcher = std::make_shared<Catcher>();
  catcher->setFrame(Rect::make(0, 0, 320, 480));
  window->addSubview(catcher);
  auto child = std::make_shared<View>(Rect::make(10, 10, 50, 50));
  catcher->addSubview(child);
  driver.tap(*child);
  EXPECT_EQ(catcher->began, 1);
}

}  // namespace
}  // namespace zorva::ui
