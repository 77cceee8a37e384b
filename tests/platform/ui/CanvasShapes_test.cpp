#include "platform/ui/CanvasShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/qt/Renderer.h"

namespace zorva::ui {
namespace {

constexpr double Pi = std::numbers::pi;

TEST(CanvasShapes, AVoiceNotesProgressSectorGrowsClockwiseFromTheTop) {
  struct Case {
    double percent;
    double spanDegrees;  // on the canvas: negative is clockwise
  };
  for (const Case c : {Case{0, 0}, Case{25, -90}, Case{50, -180}, Case{100, -360}}) {
    Canvas canvas;
    fillSectorRadians(canvas, {20, 20}, 20, -Pi / 2, c.percent * 2 * Pi / 100 - Pi / 2, Color::rgb(0.196, 0.498, 0.867));
    ASSERT_EQ(canvas.ops().size(), 1u);
    const auto& sector = std::get<draw::FillSector>(canvas.ops()[0]);
    EXPECT_NEAR(sector.startDegrees, 90, 1e-9) << "the top";
    EXPECT_NEAR(sector.spanDegrees, c.spanDegrees, 1e-9);
    EXPECT_EQ(sector.rect, Rect::make(0, 0, 40, 40));
  }
  // Drawn, a quarter sector covers the top-right quarter and not the top-left one.
  Canvas canvas;
  fillSectorRadians(canvas, {20, 20}, 20, -Pi / 2, 0, Color::rgb(1, 0, 0));
  const Bitmap picture = renderCanvas(canvas, Size{40, 40}, 1, Color::clear());
  EXPECT_EQ(picture.pixel(30, 10), 0xFF0000FFu);
  EXPECT_EQ(picture.pixel(10, 10) & 0xFF, 0u);
}

TEST(CanvasShapes, TurningAboutAPointKeepsThePointInPlace) {
  Canvas canvas;
  rotateAbout(canvas, {16, 16}, 0.2 * 7);
  const auto& turn = std::get<draw::Concat>(canvas.ops()[0]).transform;
  const Point pivot = turn.apply({16, 16});
  EXPECT_NEAR(pivot.x, 16, 1e-9);
  EXPECT_NEAR(pivot.y, 16, 1e-9);
  const Point quarter = turn.apply({26, 16});  // a point 10 away stays 10 away
  EXPECT_NEAR(std::hypot(quarter.x - 16, quarter.y - 16), 10, 1e-9);
}

TEST(CanvasShapes, RadialGradientGoesFromTheCentreColourToTheEdgeColour) {
  Canvas canvas;
  fillRadialGradient(canvas, {50, 50}, 50, {{0.0, Color::rgb(0, 0, 0, 0.1)}, {0.4, Color::rgb(0, 0, 0, 0.3)}, {1.0, Color::rgb(0, 0, 0, 0.5)}});
  const Bitmap picture = renderCanvas(canvas, Size{100, 100}, 1, Color::clear());
  const auto alphaAt = [&](int x, int y) { return picture.pixel(x, y) & 0xFF; };
  EXPECT_LT(alphaAt(50, 50), alphaAt(70, 50));
  EXPECT_LT(alphaAt(70, 50), alphaAt(97, 50));
  EXPECT_NEAR(alphaAt(97, 50), 0.5 * 255, 12);
  EXPECT_NEAR(alphaAt(50, 50), 0.1 * 255, 12);
  EXPECT_EQ(alphaAt(2, 2), 0u) << "nothing beyond the radius";
}

}  // namespace
}  // namespace zorva::ui
