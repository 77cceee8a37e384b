#include "platform/ui/qt/Painter.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/qt/QtInterop.h"

namespace zorva::ui::qt {

namespace {

QPainterPath roundedPath(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// Source and target cuts of one axis for a stretchable image: the cap, one stretched unit, the other cap.
struct Cuts {
  double source[4];
  double target[4];
};

Cuts cuts(double sourceLength, double targetStart, double targetLength, int cap) {
  Cuts c{};
  const double end = sourceLength - cap - 1;  // the far cap
  double near = cap, far = std::max(0.0, end);
  if (near + far > targetLength && near + far > 0) {
    // Too small for both caps: shrink them alike, nothing stretched. The caps meet on a whole
    // point: two antialiased edges meeting inside a pixel would let the background show through
    // as a light seam.
    near = std::round(near * targetLength / (near + far));
    far = targetLength - near;
  }
  c.source[0] = 0, c.source[1] = cap, c.source[2] = cap + 1, c.source[3] = sourceLength;
  c.target[0] = targetStart, c.target[1] = targetStart + near, c.target[2] = targetStart + targetLength - far,
  c.target[3] = targetStart + targetLength;
  return c;
}

bool onPixel(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// Fills a rectangle. Where its edges fall on pixel boundaries (a transform without rotation,
// no rounded clip in force), antialiasing would cover every pixel inside fully and none outside:
// Qt's rectangle fill then gives the same pixels as its antialiasing rasterizer, many times
// faster, and without handing a large area to its thread pool to blend span by span.
void fillRect(QPainter& painter, const QRectF& r, const QColor& color, bool pathClipped) {
  const QTransform& m = painter.worldTransform();
  if (!pathClipped && m.type() <= QTransform::TxScale && painter.testRenderHint(QPainter::Antialiasing)) {
    const QRectF device = m.mapRect(r);
    if (onPixel(device.left()) && onPixel(device.top()) && onPixel(device.right()) && onPixel(device.bottom())) {
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.fillRect(r, color);
      painter.setRenderHint(QPainter::Antialiasing, true);
      return;
    }
  }
  painter.fillRect(r, color);
}

}  // namespace

void prepare(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
}

void drawImage(QPainter& painter, const Image& image, const QRectF& target) {
  const QImage& pixels = qt::image(image.bitmap());
  if (pixels.isNull() || target.isEmpty()) return;
  if (!image.isStretchable()) {
    painter.drawImage(target, pixels, QRectF(pixels.rect()));
    return;
  }
  // Caps are in points; the bitmap may hold more pixels per point than one.
  const double sx = pixels.width() / std::max(1.0, image.size().width);
  const double sy = pixels.height() / std::max(1.0, image.size().height);
  const bool horizontal = image.leftCapWidth() > 0, vertical = image.topCapHeight() > 0;
  const Cuts h = horizontal ? cuts(image.size().width, target.x(), target.width(), image.leftCapWidth())
                            : Cuts{{0, 0, image.size().width, image.size().width},
                                   {target.x(), target.x(), target.right(), target.right()}};
  const Cuts v = vertical ? cuts(image.size().height, target.y(), target.height(), image.topCapHeight())
                          : Cuts{{0, 0, image.size().height, image.size().height},
                                 {target.y(), target.y(), target.bottom(), target.bottom()}};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const QRectF to(QPointF(h.target[col], v.target[row]), QPointF(h.target[col + 1], v.target[row + 1]));
      const QRectF from(QPointF(h.source[col] * sx, v.source[row] * sy),
                        QPointF(h.source[col + 1] * sx, v.source[row + 1] * sy));
      if (to.width() <= 0 || to.height() <= 0 || from.width() <= 0 || from.height() <= 0) continue;
      painter.drawImage(to, pixels, from);
    }
  }
}

void replay(std::span<const DrawOp> ops, QPainter& painter) {
  int depth = 0;
  // Whether a rounded clip is in force, by save depth.
  std::vector<bool> pathClipped{false};
  for (const DrawOp& op : ops) {
    std::visit(
        [&](const auto& o) {
          using T = std::decay_t<decltype(o)>;
          if constexpr (std::is_same_v<T, draw::FillRect>) {
            if (o.radius > 0) {
              painter.fillPath(roundedPath(rect(o.rect), o.radius), color(o.color));
            } else {
              fillRect(painter, rect(o.rect), color(o.color), pathClipped.back());
            }
          } else if constexpr (std::is_same_v<T, draw::StrokeRect>) {
            painter.save();
            painter.setPen(QPen(color(o.color), o.lineWidth));
            painter.setBrush(Qt::NoBrush);
            if (o.radius > 0) {
              painter.drawRoundedRect(rect(o.rect), o.radius, o.radius);
            } else {
              painter.drawRect(rect(o.rect));
            }
            painter.restore();
          } else if constexpr (std::is_same_v<T, draw::FillEllipse>) {
            QPainterPath path;
            path.addEllipse(rect(o.rect));
            painter.fillPath(path, color(o.color));
          } else if constexpr (std::is_same_v<T, draw::StrokeEllipse>) {
            painter.save();
            painter.setPen(QPen(color(o.color), o.lineWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(rect(o.rect));
            painter.restore();
          } else if constexpr (std::is_same_v<T, draw::FillSector>) {
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(color(o.color));
            painter.drawPie(rect(o.rect), static_cast<int>(o.startDegrees * 16), static_cast<int>(o.spanDegrees * 16));
            painter.restore();
          } else if constexpr (std::is_same_v<T, draw::Line>) {
            painter.save();
            painter.setPen(QPen(color(o.color), o.lineWidth));
            painter.drawLine(point(o.from), point(o.to));
            painter.restore();
          } else if constexpr (std::is_same_v<T, draw::DrawImage>) {
            drawImage(painter, *o.image, rect(o.rect));
          } else if constexpr (std::is_same_v<T, draw::TileImage>) {
            const QImage& pixels = image(o.image->bitmap());
            if (!pixels.isNull()) {
              painter.save();
              painter.setClipRect(rect(o.rect), Qt::IntersectClip);
              const double w = std::max(1.0, o.image->size().width), h = std::max(1.0, o.image->size().height);
              for (double y = o.rect.origin.y; y < o.rect.maxY(); y += h) {
                for (double x = o.rect.origin.x; x < o.rect.maxX(); x += w) {
                  painter.drawImage(QRectF(x, y, w, h), pixels, QRectF(pixels.rect()));
                }
              }
              painter.restore();
            }
          } else if constexpr (std::is_same_v<T, draw::Text>) {
            painter.setFont(font(o.font));
            painter.setPen(color(o.color));
            painter.drawText(QPointF(o.origin.x, o.origin.y + TextMetrics::shared().ascent(o.font)), drawable(string(o.text)));
          } else if constexpr (std::is_same_v<T, draw::Save>) {
            painter.save();
            ++depth;
            pathClipped.push_back(pathClipped.back());
          } else if constexpr (std::is_same_v<T, draw::Restore>) {
            if (depth > 0) {
              painter.restore();
              --depth;
              pathClipped.pop_back();
            }
          } else if constexpr (std::is_same_v<T, draw::Concat>) {
            painter.setTransform(transform(o.transform), true);
          } else if constexpr (std::is_same_v<T, draw::Clip>) {
            if (o.radius > 0) {
              painter.setClipPath(roundedPath(rect(o.rect), o.radius), Qt::IntersectClip);
              pathClipped.back() = true;
            } else {
              painter.setClipRect(rect(o.rect), Qt::IntersectClip);
            }
          } else if constexpr (std::is_same_v<T, draw::Alpha>) {
            painter.setOpacity(painter.opacity() * o.alpha);
          }
        },
        op);
  }
  while (depth-- > 0) painter.restore();
}

}  // namespace zorva::ui::qt
