#include "platform/ui/qt/Renderer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

namespace zorva::ui {
namespace {

struct Rgba {
  int r, g, b, a;
};

Rgba at(const Bitmap& bitmap, int x, int y) {
  const std::uint32_t p = bitmap.pixel(x, y);
  return Rgba{int(p >> 24), int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
}

bool isWhite(Rgba c) { return c.r > 250 && c.g > 250 && c.b > 250; }

std::shared_ptr<View> whiteRoot(double w = 200, double h = 120) {
  auto root = std::make_shared<View>(Rect::make(0, 0, w, h));
  root->setBackgroundColor(Color::white());
  return root;
}

std::shared_ptr<View> box(Rect frame, Color color) {
  auto view = std::make_shared<View>(frame);
  view->setBackgroundColor(color);
  return view;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::setShared(std::make_unique<Application>(loop_));
  }
  void TearDown() override { Application::setShared(nullptr); }

  TimePoint now() const { return clock_->now(); }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  RunLoop loop_{clock_};
};

// The ink of a label's text stays inside the label's frame, at every scale, and there is ink.
TEST_F(RendererTest, LabelTextLandsInsideTheLabelsFrameAndNowhereElse) {
  struct Case {
    const char* text;
    Rect frame;
    int lines;
    LineBreak mode;
    TextAlignment alignment;
  };
  const Case cases[] = {
      {"你好 zorva", Rect::make(40, 30, 120, 30), 1, LineBreak::TruncateTail, TextAlignment::Left},
      {"Hello, World", Rect::make(10, 70, 180, 24), 1, LineBreak::TruncateTail, TextAlignment::Right},
      {"系统通知：您的好友申请已经通过，现在可以开始聊天了。", Rect::make(20, 10, 100, 100), 0,
       LineBreak::CharacterWrap, TextAlignment::Center},
      {"a very long single line that must be cut short", Rect::make(30, 40, 90, 20), 1, LineBreak::TruncateTail,
       TextAlignment::Left},
  };
  for (double scale : {1.0, 2.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " at scale " + std::to_string(scale));
      auto root = whiteRoot();
      auto label = std::make_shared<Label>(c.frame);
      label->setText(c.text);
      label->setFont(Font::system(14));
      label->setNumberOfLines(c.lines);
      label->setLineBreakMode(c.mode);
      label->setTextAlignment(c.alignment);
      root->addSubview(label);
      const Bitmap picture = renderView(*root, scale, now());
      int inked = 0, outside = 0;
      for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
          if (isWhite(at(picture, x, y))) continue;
          ++inked;
          const Point p{(x + 0.5) / scale, (y + 0.5) / scale};
          if (!c.frame.insetBy(-0.5, -0.5).contains(p)) ++outside;
        }
      }
      EXPECT_GT(inked, 20 * scale * scale);
      EXPECT_EQ(outside, 0);
    }
  }
}

// A button that shows its touch (the keys a number field adds over the keypad) glows at its centre
// while it is held; released, or without the glow, the centre is the button's own colour.
TEST_F(RendererTest, AHeldButtonThatShowsItsTouchGlowsAtItsCentre) {
  struct Case {
    const char* name;
    bool showsTouch;
    bool held;
    bool glows;
  } cases[] = {
      {"held, showing touches", true, true, true},
      {"released", true, false, false},
      {"held, not showing touches", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = whiteRoot();
    auto button = std::make_shared<Button>(Rect::make(40, 20, 120, 80));
    button->setBackgroundColor(Color::rgb(0, 0, 0));
    button->setShowsTouchWhenHighlighted(c.showsTouch);
    button->setHighlighted(c.held);
    root->addSubview(button);
    const Bitmap picture = renderView(*root, 1, now());
    const Rgba centre = at(picture, 100, 60), edge = at(picture, 45, 25), outside = at(picture, 100, 60 + 25);
    EXPECT_EQ(edge.r, 0) << "the button's own colour away from the glow";
    EXPECT_EQ(outside.r, 0) << "the glow is a circle of the glow's radius";
    if (c.glows) {
      EXPECT_GT(centre.r, 120);
      EXPECT_EQ(centre.r, centre.b) << "a white glow";
    } else {
      EXPECT_EQ(centre.r, 0);
    }
  }
}

TEST_F(RendererTest, HiddenAndTransparentViewsDrawNothing) {
  struct Case {
    const char* name;
    bool hideParent;
    bool hideChild;
    double parentAlpha;
  };
  const Case cases[] = {
      {"hidden view", false, true, 1},
      {"child of a hidden view", true, false, 1},
      {"child of a transparent view", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = whiteRoot();
    auto parent = std::make_shared<View>(Rect::make(10, 10, 100, 100));
    parent->setHidden(c.hideParent);
    parent->setAlpha(c.parentAlpha);
    auto child = box(Rect::make(10, 10, 50, 50), Color::rgb(1, 0, 0));
    child->setHidden(c.hideChild);
    auto label = std::make_shared<Label>(Rect::make(0, 60, 100, 20));
    label->setText("不应出现");
    child->addSubview(label);
    parent->addSubview(child);
    root->addSubview(parent);
    const Bitmap picture = renderView(*root, 1, now());
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) drawn += isWhite(at(picture, x, y)) ? 0 : 1;
    }
    EXPECT_EQ(drawn, 0);
  }
}

// A control character in a label's text (a message's trailing marker) has no glyph: the label draws
// the same pixels as without it, not a missing-glyph box, and the text itself keeps it.
TEST_F(RendererTest, ControlCharactersInATextDrawNothing) {
  const auto draw = [&](const std::string& text) {
    auto root = whiteRoot(240, 40);
    auto label = std::make_shared<Label>(Rect::make(0, 0, 240, 40));
    label->setText(text);
    root->addSubview(label);
    return std::pair{renderView(*root, 1, now()), label->text()};
  };
  const auto [plain, plainText] = draw("周末一起唱歌吧");
  for (const std::string& marked : {std::string("周末一起唱歌吧\x01"), std::string("周末一起\x02唱歌吧\x7f")}) {
    const auto [picture, kept] = draw(marked);
    EXPECT_EQ(kept, marked);
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) differing += picture.pixel(x, y) != plain.pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "pixels unlike the text without its control characters";
  }
}

// Overlays drawn opaque: whatever text lies below, the pixels inside the overlay are the same.
TEST_F(RendererTest, OpaqueOverlaysLetNothingOfTheScreenBelowShowThrough) {
  struct Rows : TableViewDataSource {
    std::string text;
    int numberOfRowsInSection(TableView&, int) override { return 30; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath) override {
      auto cell = table.dequeueReusableCellWithIdentifier("r");
      if (!cell) cell = std::make_shared<TableViewCell>(CellStyle::Default, "r");
      cell->setBackgroundColor(Color::clear());
      cell->textLabel()->setBackgroundColor(Color::clear());
      cell->textLabel()->setText(text);
      return cell;
    }
    std::optional<std::string> titleForHeaderInSection(TableView&, int) override { return std::string("A"); }
  };
  struct Case {
    const char* name;
    // Builds the screen: the text below and the overlay; returns the overlay's area to compare.
    std::function<Rect(View& root, const std::string& below)> build;
  };
  const Case cases[] = {
      {"alert panel",
       [](View& root, const std::string& below) {
         auto text = std::make_shared<Label>(Rect::make(0, 0, 320, 480));
         text->setNumberOfLines(0);
         text->setText(below);
         root.addSubview(text);
         auto alert = std::make_shared<AlertView>("标题", "正文", std::weak_ptr<AlertViewDelegate>{}, "确定");
         alert->layoutIfNeeded();
         root.addSubview(alert);
         return alert->frame().insetBy(12, 12);
       }},
      {"sticky table header",
       [](View& root, const std::string& below) {
         static auto rows = std::make_shared<Rows>();
         rows->text = below;
         auto table = std::make_shared<TableView>(Rect::make(0, 0, 320, 480));
         table->setBackgroundColor(Color::clear());
         table->setDataSource(rows);
         table->reloadData();
         table->setContentOffset(Point{0, 100});  // rows pass under the header held at the top
         table->layoutIfNeeded();
         root.addSubview(table);
         return Rect::make(40, 2, 270, 18);
       }},
  };
  std::string many;
  for (int i = 0; i < 400; ++i) many += "字W";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap pictures[2];
    Rect area;
    for (int k = 0; k < 2; ++k) {
      auto root = whiteRoot(320, 480);
      area = c.build(*root, k == 0 ? many : std::string());
      pictures[k] = renderView(*root, 1, now());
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

TEST_F(RendererTest, AlphaBlendsWithWhatIsBehindAndMultipliesDownTheTree) {
  struct Case {
    double parentAlpha;
    double childAlpha;
    int green;  // red over white: green and blue show how much white is left
  };
  for (const auto& c : {Case{1, 0.5, 128}, Case{0.5, 1, 128}, Case{0.5, 0.5, 191}, Case{1, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.parentAlpha) + " x " + std::to_string(c.childAlpha));
    auto root = whiteRoot();
    auto parent = std::make_shared<View>(Rect::make(20, 20, 100, 80));
    parent->setAlpha(c.parentAlpha);
    auto child = box(Rect::make(10, 10, 60, 40), Color::rgb(1, 0, 0));
    child->setAlpha(c.childAlpha);
    parent->addSubview(child);
    root->addSubview(parent);
    const Bitmap picture = renderView(*root, 1, now());
    const Rgba inside = at(picture, 50, 45);
    EXPECT_NEAR(inside.r, 255, 1);
    EXPECT_NEAR(inside.g, c.green, 2);
    EXPECT_NEAR(inside.b, c.green, 2);
    EXPECT_TRUE(isWhite(at(picture, 25, 25)));  // the parent has no background of its own
  }
}

// Transforms turn about the view's centre; clipping happens only when the view asks for it.
TEST_F(RendererTest, TransformsTurnAboutTheCentreAndClippingIsOnlyOnRequest) {
  auto root = whiteRoot();
  auto turned = box(Rect::make(80, 40, 40, 40), Color::rgb(0, 0, 1));  // centre (100, 60)
  turned->setTransform(AffineTransform::rotation(M_PI / 4));
  root->addSubview(turned);
  Bitmap picture = renderView(*root, 1, now());
  EXPECT_FALSE(isWhite(at(picture, 100, 60 + 26)));  // a corner now points down
  EXPECT_TRUE(isWhite(at(picture, 117, 77)));        // the old corner is empty
  EXPECT_FALSE(isWhite(at(picture, 100, 60)));

  for (bool clips : {false, true}) {
    SCOPED_TRACE(clips ? "clips" : "does not clip");
    auto root2 = whiteRoot();
    auto parent = box(Rect::make(10, 10, 50, 50), Color::rgb(0, 1, 0));
    parent->setClipsToBounds(clips);
    parent->addSubview(box(Rect::make(30, 30, 60, 60), Color::rgb(1, 0, 0)));
    root2->addSubview(parent);
    picture = renderView(*root2, 1, now());
    EXPECT_EQ(isWhite(at(picture, 80, 80)), clips);
    EXPECT_EQ(at(picture, 50, 50).r, 255);  // the child inside the parent always shows
  }
}

TEST_F(RendererTest, LayerCornersAndBorderAreDrawnOverTheContent) {
  auto root = whiteRoot();
  auto card = box(Rect::make(20, 20, 100, 60), Color::rgb(1, 0, 0));
  card->layer().cornerRadius = 12;
  card->layer().borderWidth = 4;
  card->layer().borderColor = Color::rgb(0, 0, 1);
  card->addSubview(box(Rect::make(0, 20, 100, 20), Color::rgb(0, 1, 0)));  // reaches the border
  root->addSubview(card);
  const Bitmap picture = renderView(*root, 1, now());
  EXPECT_TRUE(isWhite(at(picture, 21, 21)));  // the rounded corner is cut away
  const Rgba border = at(picture, 21, 50);   // left edge, over the green subview
  EXPECT_LT(border.r, 10);
  EXPECT_LT(border.g, 10);
  EXPECT_GT(border.b, 245);
  EXPECT_EQ(at(picture, 70, 30).r, 255);  // the background inside
}

TEST_F(RendererTest, ABackgroundPatternRepeatsFromTheViewsCorner) {
  Bitmap tile(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) tile.setPixel(x, y, x < 2 ? 0xff0000ffu : 0x0000ffffu);
  }
  auto root = whiteRoot();
  auto patterned = std::make_shared<View>(Rect::make(10, 10, 14, 6));
  patterned->setBackgroundPattern(Image::fromBitmap(tile));
  root->addSubview(patterned);
  const Bitmap picture = renderView(*root, 1, now());
  struct Case {
    int x;
    bool red;
  };
  for (const auto& c : {Case{10, true}, Case{12, false}, Case{14, true}, Case{17, false}, Case{22, true}}) {
    SCOPED_TRACE(c.x);
    const Rgba p = at(picture, c.x, 12);
    EXPECT_EQ(p.r > 200 && p.b < 50, c.red);
    EXPECT_EQ(p.b > 200 && p.r < 50, !c.red);
  }
  EXPECT_TRUE(isWhite(at(picture, 24, 12)));  // the pattern stops at the view's edge
  EXPECT_TRUE(isWhite(at(picture, 12, 16)));
}

// A filled rectangle gives the pixels of Qt's antialiased fill wherever it falls: on pixel
// boundaries or between them, at either scale, turned, faded, translucent, inside a rounded clip.
TEST_F(RendererTest, FilledRectanglesGiveTheAntialiasedPixelsWhereverTheyFall) {
  struct Case {
    const char* what;
    double scale;
    Point offset;
    Rect rect;
    double degrees = 0;
    double alpha = 1;
    double clipRadius = 0;  // a rounded clip 2 points inside the rectangle, cutting its corners
    Color color = Color::rgb(0.9, 0.2, 0.1);
  };
  const Case cases[] = {
      {"on pixels", 1, {7, 3}, Rect::make(2, 3, 40, 12)},
      {"on pixels at scale 2 after half a point", 2, {7.5, 3.5}, Rect::make(2, 3, 40, 12)},
      {"between pixels", 1, {7.5, 3.25}, Rect::make(2, 3, 40, 12)},
      {"half-point size at scale 1", 1, {0, 0}, Rect::make(2, 3, 40.5, 12)},
      {"turned", 1, {30, 20}, Rect::make(0, 0, 40, 12), 30},
      {"faded", 1, {7, 3}, Rect::make(2, 3, 40, 12), 0, 0.5},
      {"translucent", 2, {7, 3}, Rect::make(2, 3, 40, 12), 0, 1, 0, Color::rgb(0.1, 0.3, 0.9, 0.4)},
      {"in a rounded clip", 1, {7, 3}, Rect::make(2, 3, 40, 12), 0, 1, 6},
      {"in a rounded clip at scale 2", 2, {7, 3}, Rect::make(2, 3, 40, 12), 0, 0.7, 6},
  };
  const Size size{60, 40};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect clip = c.rect.insetBy(2, 2);
    Canvas canvas;
    canvas.save();
    canvas.translate(c.offset.x, c.offset.y);
    if (c.degrees != 0) canvas.concat(AffineTransform::rotation(c.degrees * M_PI / 180));
    if (c.alpha < 1) canvas.multiplyAlpha(c.alpha);
    if (c.clipRadius > 0) canvas.clip(clip, c.clipRadius);
    canvas.fillRect(c.rect, c.color);
    canvas.restore();
    const Bitmap picture = renderCanvas(canvas, size, c.scale);

    QImage expected(int(size.width * c.scale), int(size.height * c.scale), QImage::Format_RGBA8888_Premultiplied);
    expected.fill(Qt::white);
    {
      QPainter painter(&expected);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(c.scale, c.scale);
      painter.translate(c.offset.x, c.offset.y);
      painter.rotate(c.degrees);
      painter.setOpacity(c.alpha);
      if (c.clipRadius > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height), c.clipRadius,
                            c.clipRadius);
        painter.setClipPath(path);
      }
      painter.fillRect(QRectF(c.rect.origin.x, c.rect.origin.y, c.rect.size.width, c.rect.size.height),
                       QColor::fromRgbF(float(c.color.red), float(c.color.green), float(c.color.blue),
                                        float(c.color.alpha)));
    }
    expected.reinterpretAsFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(picture.width(), expected.width());
    ASSERT_EQ(picture.height(), expected.height());
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
      for (int x = 0; x < expected.width(); ++x) {
        const QColor e = expected.pixelColor(x, y);
        const std::uint32_t want = (std::uint32_t(e.red()) << 24) | (std::uint32_t(e.green()) << 16) |
                                   (std::uint32_t(e.blue()) << 8) | std::uint32_t(e.alpha());
        if (picture.pixel(x, y) != want) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// A stretchable image drawn smaller than its two caps (a 32-high button picture on a 30-high
// button) shrinks the caps; where they meet no lighter seam shows through across the picture.
TEST_F(RendererTest, AStretchableImageSmallerThanItsCapsHasNoSeam) {
  Bitmap solid(60, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 60; ++x) solid.setPixel(x, y, 0x20a050ffu);
  }
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    auto root = whiteRoot();
    auto picture = std::make_shared<ImageView>(Rect::make(10, 10, 80, 30));
    picture->setImage(Image::fromBitmap(solid)->stretchable(8, 8));
    root->addSubview(picture);
    const Bitmap drawn = renderView(*root, scale, now());
    for (int y = static_cast<int>(10 * scale); y < static_cast<int>(40 * scale); ++y) {
      const Rgba p = at(drawn, static_cast<int>(50 * scale), y);
      EXPECT_LT(p.r, 0x30) << "row " << y;
      EXPECT_LT(p.b, 0x60) << "row " << y;
    }
  }
}

TEST_F(RendererTest, RunningAnimationsDrawTheirValueAtTheClockTime) {
  auto root = whiteRoot();
  auto fading = box(Rect::make(20, 20, 40, 40), Color::rgb(1, 0, 0));
  root->addSubview(fading);
  AnimationOptions options;
  options.duration = 1;
  options.curve = AnimationCurve::Linear;
  Application::shared().animator().animate(options, [&] { fading->setAlpha(0); });
  EXPECT_EQ(fading->alpha(), 0);  // the model value changes at once
  struct Case {
    double seconds;
    int green;
  };
  for (const auto& c : {Case{0, 0}, Case{0.25, 64}, Case{0.5, 128}, Case{1.0, 255}}) {
    SCOPED_TRACE(c.seconds);
    const TimePoint when = now() + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(c.seconds));
    const Bitmap picture = renderView(*root, 1, when);
    EXPECT_NEAR(at(picture, 40, 40).g, c.green, 3);
  }
}

}  // namespace
}  // namespace zorva::ui
