#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ui/Geometry.h"

namespace zorva::ui {

class Image;

// The drawing operations a Canvas records. Coordinates are in points, in the canvas's current
// coordinate system (after the Concat operations in force).
namespace draw {
struct FillRect {
  Rect rect;
  Color color;
  double radius = 0;  // rounded corners when above 0
};
struct StrokeRect {
  Rect rect;
  Color color;
  double lineWidth = 1;  // the stroke is centred on the rectangle's edge
  double radius = 0;
};
struct FillEllipse {
  Rect rect;
  Color color;
};
// A pie slice of the ellipse in rect; angles in degrees, 0 at three o'clock, counter-clockwise.
struct FillSector {
  Rect rect;
  double startDegrees = 0;
  double spanDegrees = 0;
  Color color;
};
struct StrokeEllipse {
  Rect rect;
  Color color;
  double lineWidth = 1;
};
struct Line {
  Point from;
  Point to;
  Color color;
  double lineWidth = 1;
};
// An image scaled into rect; a stretchable image keeps its caps and stretches the middle.
struct DrawImage {
  std::shared_ptr<const Image> image;
  Rect rect;
};
// An image repeated from rect's origin to fill rect (a background pattern).
struct TileImage {
  std::shared_ptr<const Image> image;
  Rect rect;
};
// One line of text whose line box starts at origin (its baseline is origin.y + ascent).
struct Text {
  std::string text;
  Font font;
  Color color;
  Point origin;
};
struct Save {};
struct Restore {};
struct Concat {
  AffineTransform transform;
};
// Intersects the clip with rect (rounded when radius > 0).
struct Clip {
  Rect rect;
  double radius = 0;
};
// Multiplies the opacity of what follows (until the matching Restore).
struct Alpha {
  double alpha = 1;
};
}  // namespace draw

using DrawOp = std::variant<draw::FillRect, draw::StrokeRect, draw::FillEllipse, draw::FillSector, draw::StrokeEllipse,
                            draw::Line, draw::DrawImage, draw::TileImage, draw::Text, draw::Save, draw::Restore,
                            draw::Concat, draw::Clip, draw::Alpha>;

// A recorded display list: views draw into it, tests read it, and the window replays it onto Qt.
class Canvas {
 public:
  void fillRect(Rect rect, Color color) { ops_.emplace_back(draw::FillRect{rect, color, 0}); }
  void fillRoundedRect(Rect rect, double radius, Color color) { ops_.emplace_back(draw::FillRect{rect, color, radius}); }
  void strokeRect(Rect rect, Color color, double lineWidth = 1, double radius = 0) {
    ops_.emplace_back(draw::StrokeRect{rect, color, lineWidth, radius});
  }
  void fillEllipse(Rect rect, Color color) { ops_.emplace_back(draw::FillEllipse{rect, color}); }
  void strokeEllipse(Rect rect, Color color, double lineWidth = 1) {
    ops_.emplace_back(draw::StrokeEllipse{rect, color, lineWidth});
  }
  void fillSector(Rect rect, double startDegrees, double spanDegrees, Color color) {
    ops_.emplace_back(draw::FillSector{rect, startDegrees, spanDegrees, color});
  }
  void drawLine(Point from, Point to, Color color, double lineWidth = 1) {
    ops_.emplace_back(draw::Line{from, to, color, lineWidth});
  }
  void drawImage(std::shared_ptr<const Image> image, Rect rect);
  void tileImage(std::shared_ptr<const Image> image, Rect rect);
  void drawText(std::string_view text, Font font, Color color, Point origin) {
    ops_.emplace_back(draw::Text{std::string(text), font, color, origin});
  }
  void save() { ops_.emplace_back(draw::Save{}); }
  void restore() { ops_.emplace_back(draw::Restore{}); }
  void translate(double dx, double dy);
  void concat(const AffineTransform& transform) { ops_.emplace_back(draw::Concat{transform}); }
  void clip(Rect rect, double radius = 0) { ops_.emplace_back(draw::Clip{rect, radius}); }
  void multiplyAlpha(double alpha) { ops_.emplace_back(draw::Alpha{alpha}); }

  const std::vector<DrawOp>& ops() const { return ops_; }
  bool empty() const { return ops_.empty(); }
  void clear() { ops_.clear(); }

 private:
  std::vector<DrawOp> ops_;
};

}  // namespace zorva::ui
