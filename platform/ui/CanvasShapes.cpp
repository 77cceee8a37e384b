#include "platform/ui/CanvasShapes.h"

#include <algorithm>
#include <numbers>

namespace zorva::ui {

void rotateAbout(Canvas& canvas, Point pivot, double radians) {
  canvas.concat(AffineTransform::translation(-pivot.x, -pivot.y)
                    .concat(AffineTransform::rotation(radians))
                    .concat(AffineTransform::translation(pivot.x, pivot.y)));
}

namespace {
Color mix(Color a, Color b, double t) {
  return Color{a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t,
               a.alpha + (b.alpha - a.alpha) * t};
}

Color colourAt(const std::vector<GradientStop>& stops, double at) {
  if (at <= stops.front().location) return stops.front().color;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (at <= stops[i].location) {
      const double span = stops[i].location - stops[i - 1].location;
      return mix(stops[i - 1].color, stops[i].color, span > 0 ? (at - stops[i - 1].location) / span : 1);
    }
  }
  return stops.back().color;
}
}  // namespace

void fillRadialGradient(Canvas& canvas, Point centre, double radius, const std::vector<GradientStop>& stops, int rings) {
  if (stops.empty() || radius <= 0 || rings <= 0) return;
  auto sorted = stops;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
  // Rings that do not overlap (stroked circles as wide as a step), so translucent stops do not
  // stack; the innermost step is a filled disc.
  const double step = radius / rings;
  canvas.fillEllipse(Rect::make(centre.x - step, centre.y - step, 2 * step, 2 * step), colourAt(sorted, 0.5 / rings));
  for (int i = 1; i < rings; ++i) {
    const double mid = step * (i + 0.5);
    canvas.strokeEllipse(Rect::make(centre.x - mid, centre.y - mid, 2 * mid, 2 * mid), colourAt(sorted, (i + 0.5) / rings), step);
  }
}

void fillSectorRadians(Canvas& canvas, Point centre, double radius, double startRadians, double endRadians, Color color) {
  // The canvas counts degrees counter-clockwise; the toolkit's angles grow clockwise with y down.
  const double toDegrees = 180 / std::numbers::pi;
  canvas.fillSector(Rect::make(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius), -startRadians * toDegrees,
                    -(endRadians - startRadians) * toDegrees, color);
}

}  // namespace zorva::ui
