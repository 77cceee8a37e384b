// The chat's dark radial shade: black rings from the centre out to half the diagonal, darker
// outward (alpha 0.1 at the centre, 0.3 at 40 % of the radius, 0.5 at the edge), within the view.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>
#include <vector>

#include "im/chat/UIMsgCell.h"
#include "platform/ui/Canvas.h"

namespace zorva::im {
namespace {

TEST(UIViewAsGradientTest, RingsDarkenOutwardToHalfTheDiagonalInsideTheView) {
  UIViewAsGradient shade(ui::Rect::make(10, 20, 60, 80));
  ui::Canvas canvas;
  shade.drawRect(canvas, shade.bounds());
  std::vector<ui::draw::StrokeEllipse> rings;
  bool clipped = false;
  for (const auto& op : canvas.ops()) {
    if (const auto* ring = std::get_if<ui::draw::StrokeEllipse>(&op)) rings.push_back(*ring);
    if (const auto* clip = std::get_if<ui::draw::Clip>(&op)) clipped = clip->rect == ui::Rect::make(0, 0, 60, 80);
  }
  EXPECT_TRUE(clipped);
  ASSERT_FALSE(rings.empty());
  const double radius = std::sqrt(60.0 * 60.0 + 80.0 * 80.0) / 2;  // 50
  EXPECT_NEAR(rings.front().color.alpha, 0.1, 0.02);
  EXPECT_NEAR(rings.back().color.alpha, 0.5, 0.02);
  EXPECT_NEAR(rings.back().rect.size.width / 2 + rings.back().lineWidth / 2, radius, 0.01);
  for (std::size_t i = 0; i < rings.size(); ++i) {
    EXPECT_EQ(rings[i].color.red, 0);
    EXPECT_NEAR(rings[i].rect.origin.x + rings[i].rect.size.width / 2, 30, 1e-9) << "centred";
    EXPECT_NEAR(rings[i].rect.origin.y + rings[i].rect.size.height / 2, 40, 1e-9);
    if (i > 0) {
      EXPECT_GT(rings[i].color.alpha, rings[i - 1].color.alpha);
    }
  }
}

TEST(UIViewAsGradientTest, AnEmptyViewDrawsNothing) {
  UIViewAsGradient shade(ui::Rect::make(0, 0, 0, 0));
  ui::Canvas canvas;
  shade.drawRect(canvas, shade.bounds());
  EXPECT_TRUE(canvas.ops().empty());
}

}  // namespace
}  // namespace zorva::im
