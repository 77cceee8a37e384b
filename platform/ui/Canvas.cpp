#include "platform/ui/Canvas.h"

#include "platform/ui/Image.h"

namespace zorva::ui {

void Canvas::drawImage(std::shared_ptr<const Image> image, Rect rect) {
  if (image) ops_.emplace_back(draw::DrawImage{std::move(image), rect});
}

void Canvas::tileImage(std::shared_ptr<const Image> image, Rect rect) {
  if (image) ops_.emplace_back(draw::TileImage{std::move(image), rect});
}

void Canvas::translate(double dx, double dy) {
  if (dx != 0 || dy != 0) ops_.emplace_back(draw::Concat{AffineTransform::translation(dx, dy)});
}

}  // namespace zorva::ui
