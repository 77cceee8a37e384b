#include "platform/ui/Animator.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/ui/View.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

class Animations : public test::UiFixture {
 public:
  Animations() {
    view->setFrame(Rect::make(0, 0, 100, 100));
    window->addSubview(view);
  }
  Animator& animator() { return app().animator(); }
  TimePoint at(double s) const {
    return start + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
  }
  std::shared_ptr<View> view = std::make_shared<View>();
  TimePoint start = clock->now();
  std::vector<bool> finished;
  Animator::Completion record() {
    return [this](bool f) { finished.push_back(f); };
  }
};

TEST_F(Animations, ModelValueAtOnceCompletionAtTheEnd) {
  animator().animate(AnimationOptions{0.3, 0, AnimationCurve::Linear, ""}, [&] {
    view->setAlpha(0);
    view->setFrame(Rect::make(100, 0, 100, 100));
  }, record());
  EXPECT_EQ(view->alpha(), 0);
  EXPECT_EQ(view->frame().origin.x, 100);
  // What is drawn moves along the curve.
  EXPECT_NEAR(view->presentation(at(0.15)).alpha, 0.5, 1e-9);
  EXPECT_NEAR(view->presentation(at(0.15)).frame().origin.x, 50, 1e-9);
  EXPECT_EQ(view->presentation(at(0.3)).alpha, 0);
  seconds(0.29);
  EXPECT_TRUE(finished.empty());
  EXPECT_TRUE(animator().hasRunningAnimations(clock->now()));
  seconds(0.02);
  EXPECT_EQ(finished, std::vector<bool>{true});
  EXPECT_FALSE(animator().isAnimating(*view));
  EXPECT_EQ(view->presentation(clock->now()).alpha, 0);
}

TEST_F(Animations, RemovedOrReplacedAnimationsFinishFalse) {
  struct Case {
    const char* name;
    std::function<void(Animations&)> interrupt;
    std::vector<bool> expected;
  };
  const Case cases[] = {
      {"remove all", [](Animations& t) { t.view->removeAllAnimations(); }, {false}},
      {"same property again",
       [](Animations& t) { t.animator().animate(AnimationOptions{0.2}, [&] { t.view->setAlpha(1); }); },
       {false}},
      {"another property", [](Animations& t) {
         t.animator().animate(AnimationOptions{0.2}, [&] { t.view->setCenter({10, 10}); });
       }, {true}},
      {"view destroyed", [](Animations& t) { t.view->removeFromSuperview(), t.view.reset(); }, {false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!view) view = std::make_shared<View>(Rect::make(0, 0, 100, 100));
    view->setAlpha(1);
    finished.clear();
    animator().animate(AnimationOptions{0.5}, [&] { view->setAlpha(0.2); }, record());
    seconds(0.1);
    c.interrupt(*this);
    // Never inside the interrupting call: on a later turn.
    seconds(1);
    EXPECT_EQ(finished, c.expected);
  }
}

TEST_F(Animations, ReplacingStartsFromWhatIsDrawn) {
  animator().animate(AnimationOptions{1, 0, AnimationCurve::Linear, ""}, [&] { view->setAlpha(0); });
  seconds(0.5);
  animator().animate(AnimationOptions{1, 0, AnimationCurve::Linear, ""}, [&] { view->setAlpha(1); });
  EXPECT_NEAR(view->presentation(clock->now()).alpha, 0.5, 1e-6);
}

TEST_F(Animations, BeginCommitWithDelayAndDidStop) {
  std::vector<std::pair<std::string, bool>> stops;
  animator().beginAnimations("slide");
  animator().setAnimationDuration(0.25);
  animator().setAnimationDelay(0.1);
  animator().setAnimationCurve(AnimationCurve::EaseIn);
  animator().setAnimationDidStop([&](const std::string& name, bool f) { stops.emplace_back(name, f); });
  view->setCenter({200, 50});
  animator().commitAnimations();
  EXPECT_EQ(view->center(), (Point{200, 50}));
  // Until the delay is over the old value is drawn; ease-in lags behind linear.
  EXPECT_EQ(view->presentation(at(0.05)).center.x, 50);
  EXPECT_LT(view->presentation(at(0.225)).center.x, 125);
  seconds(0.34);
  EXPECT_TRUE(stops.empty());
  seconds(0.02);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0], (std::pair<std::string, bool>{"slide", true}));
}

TEST_F(Animations, BlockWithoutChangesStillCompletesLater) {
  animator().animate(AnimationOptions{0.2}, [] {}, record());
  EXPECT_TRUE(finished.empty());
  seconds(0.25);
  EXPECT_EQ(finished, std::vector<bool>{true});
}

TEST_F(Animations, ChangesOutsideABlockAreImmediate) {
  view->setAlpha(0.4);
  EXPECT_FALSE(animator().isAnimating(*view));
  EXPECT_EQ(view->presentation(clock->now()).alpha, 0.4);
}

}  // namespace
}  // namespace zorva::ui
