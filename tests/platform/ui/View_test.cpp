#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

using test::UiFixture;

class HitTest : public UiFixture {
 protected:
  // A 200×200 panel at (20, 40) holding a 100×100 target at (10, 10).
  HitTest() {
    panel->setFrame(Rect::make(20, 40, 200, 200));
    target->setFrame(Rect::make(10, 10, 100, 100));
    panel->addSubview(target);
    window->addSubview(panel);
  }
  std::shared_ptr<View> panel = std::make_shared<View>();
  std::shared_ptr<View> target = std::make_shared<View>();
};

TEST_F(HitTest, SkipsViewsThatCannotTakeTouches) {
  struct Case {
    const char* name;
    std::function<void(View& panel, View& target)> change;
    Point at;       // in the window
    bool reachesTarget;
    bool reachesPanel;
  };
  const Case cases[] = {
      {"plain", [](View&, View&) {}, {80, 100}, true, false},
      {"hidden target", [](View&, View& t) { t.setHidden(true); }, {80, 100}, false, true},
      {"hidden panel", [](View& p, View&) { p.setHidden(true); }, {80, 100}, false, false},
      {"alpha 0.005", [](View&, View& t) { t.setAlpha(0.005); }, {80, 100}, false, true},
      {"alpha 0.01 still hit", [](View&, View& t) { t.setAlpha(0.01); }, {80, 100}, true, false},
      {"interaction off", [](View&, View& t) { t.setUserInteractionEnabled(false); }, {80, 100}, false, true},
      {"interaction off on panel", [](View& p, View&) { p.setUserInteractionEnabled(false); }, {80, 100}, false, false},
      // A subview sticking out of its superview takes no touches there, clipped or not.
      {"outside the panel, unclipped",
       [](View&, View& t) { t.setFrame(Rect::make(150, 150, 100, 100)); }, {250, 250}, false, false},
      {"inside both", [](View&, View& t) { t.setFrame(Rect::make(150, 150, 100, 100)); }, {190, 210}, true, false},
      {"right edge is outside", [](View&, View&) {}, {130, 100}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    panel->setHidden(false), panel->setUserInteractionEnabled(true);
    target->setHidden(false), target->setAlpha(1), target->setUserInteractionEnabled(true);
    target->setFrame(Rect::make(10, 10, 100, 100));
    c.change(*panel, *target);
    View* hit = app().hitTest(c.at);
    EXPECT_EQ(hit == target.get(), c.reachesTarget);
    EXPECT_EQ(hit == panel.get(), c.reachesPanel);
  }
}

TEST_F(HitTest, OverlayOnTopWinsAndDriverSaysWhy) {
  auto overlay = std::make_shared<View>(Rect::make(0, 0, 320, 480));
  window->addSubview(overlay);
  EXPECT_EQ(app().hitTest({80, 100}), overlay.get());
  EXPECT_FALSE(driver.tap(*target));
  EXPECT_NE(driver.lastError().find("covered"), std::string::npos) << driver.lastError();

  // Under the panel instead, the target is reachable again.
  window->insertSubviewBelowSubview(overlay, panel.get());
  EXPECT_EQ(app().hitTest({80, 100}), target.get());
  EXPECT_TRUE(driver.tap(*target)) << driver.lastError();

  target->setHidden(true);
  EXPECT_FALSE(driver.tap(*target));
  EXPECT_NE(driver.lastError().find("hidden"), std::string::npos) << driver.lastError();
}

TEST_F(HitTest, FollowsTransformsAndLabelsPassTouchesThrough) {
  // Turned a quarter about its centre, the 100×20 bar covers a 20×100 column.
  auto bar = std::make_shared<View>(Rect::make(100, 300, 100, 20));
  bar->setTransform(AffineTransform::rotation(3.14159265358979 / 2));
  window->addSubview(bar);
  EXPECT_EQ(app().hitTest({150, 270}), bar.get());
  EXPECT_NE(app().hitTest({105, 310}), bar.get());
  const Rect f = bar->frame();
  EXPECT_NEAR(f.origin.x, 140, 1e-9);
  EXPECT_NEAR(f.size.height, 100, 1e-9);

  auto label = std::make_shared<Label>(Rect::make(10, 10, 50, 20));
  target->addSubview(label);
  EXPECT_EQ(app().hitTest({45, 65}), target.get());
}

TEST_F(HitTest, WindowMovesAndLazyLayout) {
  struct Watcher : View {
    std::vector<std::string> calls;
    void willMoveToWindow(Window* w) override { calls.push_back(w ? "will-in" : "will-out"); }
    void didMoveToWindow() override { calls.push_back(window() ? "did-in" : "did-out"); }
    void layoutSubviews() override { calls.push_back("layout " + std::to_string(int(bounds().size.width))); }
  };
  auto watcher = std::make_shared<Watcher>();
  auto holder = std::make_shared<View>();
  holder->addSubview(watcher);  // not in a window yet: no window calls
  window->addSubview(holder);
  driver.settle();
  watcher->setFrame(Rect::make(0, 0, 50, 10));
  watcher->setFrame(Rect::make(0, 0, 60, 10));
  EXPECT_EQ(watcher->calls.back(), "layout 0");  // lays out once, when the window is next drawn
  driver.settle();
  holder->removeFromSuperview();
  EXPECT_EQ(watcher->calls, (std::vector<std::string>{"will-in", "did-in", "layout 0", "layout 60", "will-out",
                                                      "did-out"}));
}

TEST(ViewTree, OrderOperationsAndConversion) {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 480));
  auto a = std::make_shared<View>(Rect::make(10, 20, 100, 100));
  auto b = std::make_shared<View>();
  auto c = std::make_shared<View>();
  root->addSubview(a);
  root->addSubview(b);
  root->insertSubviewBelowSubview(c, a.get());
  ASSERT_EQ(root->subviews().size(), 3u);
  EXPECT_EQ(root->subviews()[0], c);
  root->bringSubviewToFront(c.get());
  EXPECT_EQ(root->subviews().back(), c);
  root->insertSubviewAboveSubview(b, c.get());
  EXPECT_EQ(root->subviews().back(), b);

  // Moving a view takes it out of its old superview; a cycle is refused.
  a->addSubview(b);
  EXPECT_EQ(root->subviews().size(), 2u);
  EXPECT_EQ(b->superview(), a.get());
  b->addSubview(a);
  EXPECT_EQ(a->superview(), root.get());
  EXPECT_TRUE(b->isDescendantOfView(root.get()));

  b->setFrame(Rect::make(5, 5, 10, 10));
  b->setTag(7);
  EXPECT_EQ(root->viewWithTag(7), b.get());
  EXPECT_EQ(root->viewWithTag(8), nullptr);
  const Point inRoot = b->convertPointToView({1, 2}, root.get());
  EXPECT_EQ(inRoot, (Point{16, 27}));
  EXPECT_EQ(root->convertPointToView(inRoot, b.get()), (Point{1, 2}));
  a->setBounds(Rect::make(0, 50, 100, 100));  // scrolled down by 50
  EXPECT_EQ(b->convertRectToView(b->bounds(), nullptr), Rect::make(15, -25, 10, 10));

  b->removeFromSuperview();
  EXPECT_EQ(b->superview(), nullptr);
  EXPECT_TRUE(a->subviews().empty());
}

TEST(ViewTree, ClassTestsWalkTheTree) {
  auto root = std::make_shared<View>();
  auto button = std::make_shared<Button>();
  auto inner = std::make_shared<View>();
  root->addSubview(button);
  button->addSubview(inner);
  EXPECT_TRUE(button->isKindOf("Control"));
  EXPECT_TRUE(button->isKindOf("View"));
  EXPECT_FALSE(root->isKindOf("Control"));
  EXPECT_EQ(inner->superviewOfClass("Control"), button.get());
}

}  // namespace
}  // namespace zorva::ui
