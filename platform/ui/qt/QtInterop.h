#pragma once

// Conversions between the toolkit's values and Qt's, for the .cpp files of platform/ui only: this
// header is the one that names Qt types, and no public header includes it.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <string_view>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace zorva::ui {

struct Bitmap::Pixels {
  QImage image;  // Format_RGBA8888 (not premultiplied)
};

namespace qt {

// The font every text is measured and drawn with: the family at a pixel size equal to the points.
const QFont& font(Font font);
const QFontMetricsF& metrics(Font font);

inline QColor color(Color c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }
inline QRectF rect(const Rect& r) { return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height); }
inline QPointF point(Point p) { return QPointF(p.x, p.y); }
inline QTransform transform(const AffineTransform& t) { return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty); }
inline QString string(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
// What of a text is drawn: control characters (a marker a message carries at its end, say) have no
// glyph, and the font would draw each as a missing-glyph box. The text itself keeps them.
inline QString drawable(QString text) {
  text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
  return text;
}

inline const QImage& image(const Bitmap& bitmap) { return bitmap.pixels().image; }
inline Bitmap bitmap(QImage image) {
  auto pixels = std::make_unique<Bitmap::Pixels>();
  pixels->image = image.format() == QImage::Format_RGBA8888 ? std::move(image)
                                                            : image.convertToFormat(QImage::Format_RGBA8888);
  return Bitmap(std::move(pixels));
}

}  // namespace qt
}  // namespace zorva::ui
