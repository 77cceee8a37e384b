#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <variant>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::ui {
namespace {

std::vector<draw::Text> texts(const Canvas& canvas) {
  std::vector<draw::Text> out;
  for (const auto& op : canvas.ops()) {
    if (const auto* t = std::get_if<draw::Text>(&op)) out.push_back(*t);
  }
  return out;
}

TEST(LabelLayout, LinesFollowTheLimitAndTheHeight) {
  const std::string text = "这是一段很长的文字，用来检查标签如何把文字分成几行并且在需要的时候截断。";
  const double lineHeight = TextMetrics::shared().lineHeight(Font::system(14));
  struct Case {
    int numberOfLines;
    double height;
    std::size_t expected;
  };
  const Case cases[] = {
      {1, 200, 1},
      {2, 200, 2},
      {0, 200, 0},                // as many as the text needs (checked below: more than 2)
      {0, lineHeight * 2 + 1, 2}, // as many as fit
      {5, lineHeight, 1},         // the height wins over the limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.numberOfLines);
    Label label(Rect::make(0, 0, 120, c.height));
    label.setFont(Font::system(14));
    label.setNumberOfLines(c.numberOfLines);
    label.setLineBreakMode(LineBreak::CharacterWrap);
    label.setText(text);
    const auto& lines = label.laidOutLines();
    if (c.expected == 0) {
      EXPECT_GT(lines.size(), 2u);
    } else {
      EXPECT_EQ(lines.size(), c.expected);
    }
    for (const auto& line : lines) EXPECT_LE(line.width, 120);
    // What is drawn is exactly the laid-out lines, one line height apart, inside the bounds.
    Canvas canvas;
    label.drawContent(canvas);
    const auto drawn = texts(canvas);
    ASSERT_EQ(drawn.size(), lines.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].text, lines[i].text);
      if (i > 0) {
        EXPECT_DOUBLE_EQ(drawn[i].origin.y - drawn[i - 1].origin.y, lineHeight);
      }
    }
  }
}

TEST(LabelLayout, AlignmentShadowAndHighlight) {
  Label label(Rect::make(0, 0, 200, 30));
  label.setText("abc");
  label.setTextAlignment(TextAlignment::Right);
  label.setShadowColor(Color::black());
  label.setShadowOffset({0, 1});
  label.setTextColor(Color::white());
  label.setHighlightedTextColor(Color::rgb(1, 0, 0));
  label.setHighlighted(true);
  Canvas canvas;
  label.drawContent(canvas);
  const auto drawn = texts(canvas);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].color, Color::black());
  EXPECT_EQ(drawn[0].origin.y, drawn[1].origin.y + 1);
  EXPECT_EQ(drawn[1].color, Color::rgb(1, 0, 0));
  EXPECT_NEAR(drawn[1].origin.x + label.laidOutLines()[0].width, 200, 1e-9);
}

TEST(LabelLayout, ShrinksToFitDownToTheMinimum) {
  Label label(Rect::make(0, 0, 60, 20));
  label.setFont(Font::system(16));
  label.setText("一二三四五六");
  EXPECT_EQ(label.drawnFont().size, 16);
  label.setAdjustsFontSizeToFitWidth(true);
  label.setMinimumFontSize(8);
  EXPECT_LT(label.drawnFont().size, 16);
  EXPECT_GE(label.drawnFont().size, 8);
  EXPECT_LE(TextMetrics::shared().width("一二三四五六", label.drawnFont()), 60);
  label.setMinimumFontSize(14);
  EXPECT_EQ(label.drawnFont().size, 14);
}

TEST(LabelLayout, SizeToFitMatchesTheMetrics) {
  Label label(Rect::make(10, 10, 0, 0));
  label.setFont(Font::boldSystem(12));
  label.setText("12级");
  label.sizeToFit();
  EXPECT_EQ(label.frame().size, TextMetrics::shared().size("12级", Font::boldSystem(12)));
  EXPECT_EQ(label.frame().origin, (Point{10, 10}));
}

TEST(ImageViewLayout, ContentModesPlaceTheImage) {
  const Rect box = Rect::make(0, 0, 100, 50);
  struct Case {
    ContentMode mode;
    Rect expected;
  };
  const Case cases[] = {
      {ContentMode::ScaleToFill, box},
      {ContentMode::ScaleAspectFit, Rect::make(25, 0, 50, 50)},
      {ContentMode::ScaleAspectFill, Rect::make(0, -25, 100, 100)},
      {ContentMode::Center, Rect::make(30, 5, 40, 40)},
      {ContentMode::Left, Rect::make(0, 5, 40, 40)},
  };
  for (const auto& c : cases) EXPECT_EQ(contentRect(c.mode, Size{40, 40}, box), c.expected) << int(c.mode);
}

class ImageAnimation : public test::UiFixture {};

TEST_F(ImageAnimation, FramesTurnOnTheClockAndStopAfterTheRepeats) {
  auto view = std::make_shared<ImageView>();
  std::vector<std::shared_ptr<const Image>> frames;
  for (int i = 0; i < 4; ++i) frames.push_back(Image::fromBitmap(Bitmap(2, 2)));
  view->setAnimationImages(frames);
  view->setAnimationDuration(0.4);
  view->setAnimationRepeatCount(1);
  view->startAnimating();
  EXPECT_EQ(view->displayedImage(), frames[0]);
  seconds(0.15);
  EXPECT_EQ(view->animationFrame(), 1u);
  seconds(0.3);
  EXPECT_FALSE(view->isAnimating());
}

// A spinning indicator changes the screen only where it can be seen: hidden (itself or a view
// above it) or out of any window it turns no spokes on the screen and keeps no timer.
TEST_F(ImageAnimation, AnIndicatorRepaintsOnlyWhereItCanBeSeen) {
  struct Case {
    const char* name;
    bool inWindow;
    bool hideParent;
    bool redraws;
  };
  const Case cases[] = {
      {"shown in the window", true, false, true},
      {"under a hidden view", true, true, false},
      {"out of any window", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parent = std::make_shared<View>(Rect::make(0, 0, 100, 100));
    if (c.inWindow) window->addSubview(parent);
    auto indicator = std::make_shared<ActivityIndicatorView>();
    parent->addSubview(indicator);
    indicator->startAnimating();
    parent->setHidden(c.hideParent);
    driver.settle();
    const auto pending = loop->pendingCount();
    const auto before = View::treeGeneration();
    seconds(0.5);
    EXPECT_EQ(View::treeGeneration() != before, c.redraws);
    EXPECT_TRUE(indicator->isAnimating());
    if (!c.inWindow) {
      EXPECT_EQ(pending, 0u) << "no timer off the window";
      // Put in the window, it turns again.
      window->addSubview(parent);
      const auto shown = View::treeGeneration();
      seconds(0.5);
      EXPECT_NE(View::treeGeneration(), shown);
    }
    parent->removeFromSuperview();
    indicator->stopAnimating();
  }
}

}  // namespace
}  // namespace zorva::ui
