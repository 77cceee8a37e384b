#include "tools/artwork/Painters.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/artwork/Glyphs.h"

namespace zorva::artwork {

namespace st = ui::style;

QColor qcolor(Color color) { return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha)); }

namespace {

QRectF box(const Canvas& c) { return QRectF(QPointF(0, 0), c.size); }

double clampRadius(const QRectF& rect, double radius) {
  return std::min(radius, std::min(rect.width(), rect.height()) / 2);
}

void fillRounded(QPainter& p, const QRectF& rect, double radius, const QColor& fill) {
  const double r = clampRadius(rect, radius);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(rect, r, r);
}

// A glyph drawn in device pixels (unscaled), so that the font renders at the output's own size
// rather than being stretched from the 1x rendering.
void drawGlyph(Canvas& c, const QString& text, const char* family, QRectF target, const QColor& color, bool tight) {
  QPainter& p = c.painter;
  p.save();
  const QTransform transform = p.transform();
  p.resetTransform();
  const QRectF device = transform.mapRect(target);
  QFont font(QString::fromLatin1(family));
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(device.height()))));
  font.setStyleStrategy(QFont::PreferAntialias);
  const QFontMetricsF metrics(font);
  for (const char32_t codePoint : text.toUcs4()) {
    if (codePoint != 0xFE0F && !metrics.inFontUcs4(codePoint)) {
      throw std::runtime_error("the font \"" + std::string(family) + "\" has no glyph U+" +
                               QString::number(codePoint, 16).toUpper().toStdString() + " (is it installed?)");
    }
  }
  p.setFont(font);
  p.setPen(color);
  if (tight) {
    // Centre what the glyph covers, not its line box: icon glyphs sit unevenly in their em.
    const QRectF ink = metrics.tightBoundingRect(text);
    const QPointF origin(device.center().x() - ink.center().x(), device.center().y() - ink.center().y());
    p.drawText(origin, text);
  } else {
    p.drawText(device, Qt::AlignCenter, text);
  }
  p.restore();
}

QRectF centred(const Canvas& c, double fraction) {
  const double side = std::min(c.size.width(), c.size.height()) * fraction;
  return QRectF((c.size.width() - side) / 2, (c.size.height() - side) / 2, side, side);
}

QString iconText(std::string_view name) {
  const auto codePoint = iconCodePoint(name);
  if (!codePoint) throw std::runtime_error("no icon named " + std::string(name) + " in the icon table");
  const char32_t units[] = {*codePoint};
  return QString::fromUcs4(units, 1);
}

}  // namespace

Painter roundedFill(Color fill, double radius) {
  return [=](Canvas& c) { fillRounded(c.painter, box(c), radius, qcolor(fill)); };
}

Painter roundedOutline(Color fill, Color border, double radius) {
  return [=](Canvas& c) {
    const double inset = c.hairline() / 2;
    const QRectF rect = box(c).adjusted(inset, inset, -inset, -inset);
    const double r = clampRadius(rect, radius);
    c.painter.setPen(QPen(qcolor(border), c.hairline()));
    c.painter.setBrush(qcolor(fill));
    c.painter.drawRoundedRect(rect, r, r);
  };
}

Painter capsule(Color fill) { return roundedFill(fill, 1e9); }

Painter dot(Color fill, double fraction) {
  return [=](Canvas& c) {
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(qcolor(fill));
    c.painter.drawEllipse(centred(c, fraction));
  };
}

Painter ring(Color color, double fraction) {
  return [=](Canvas& c) {
    const QRectF area = centred(c, fraction);
    const double width = area.width() / 8;
    QPen pen(qcolor(color), width, Qt::SolidLine, Qt::RoundCap);
    c.painter.setPen(pen);
    c.painter.setBrush(Qt::NoBrush);
    c.painter.drawArc(area.adjusted(width / 2, width / 2, -width / 2, -width / 2), 90 * 16, -270 * 16);
  };
}

Painter levelBar(Color from, Color to, double radius) {
  return [=](Canvas& c) {
    QLinearGradient gradient(0, 0, c.size.width(), 0);
    gradient.setColorAt(0, qcolor(from));
    gradient.setColorAt(1, qcolor(to));
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(gradient);
    const double r = clampRadius(box(c), radius);
    c.painter.drawRoundedRect(box(c), r, r);
  };
}

Painter hairlineRule(Color color, bool atTop) {
  return [=](Canvas& c) {
    const double y = atTop ? 0 : std::floor(c.size.height() * c.scale / 2) / c.scale;
    c.painter.fillRect(QRectF(0, y, c.size.width(), c.hairline()), qcolor(color));
  };
}

Painter shadowFade(double opacity) {
  return [=](Canvas& c) {
    QLinearGradient gradient(0, 0, 0, c.size.height());
    gradient.setColorAt(0, QColor::fromRgbF(0, 0, 0, float(opacity)));
    gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    c.painter.fillRect(box(c), gradient);
  };
}

Painter pattern() {
  return [](Canvas& c) {
    c.painter.fillRect(box(c), qcolor(st::color::page));
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(qcolor(st::color::separator));
    const double r = 1.0;
    c.painter.drawEllipse(QPointF(c.size.width() / 4, c.size.height() / 4), r, r);
    c.painter.drawEllipse(QPointF(c.size.width() * 3 / 4, c.size.height() * 3 / 4), r, r);
  };
}

Painter bar(Color fill) {
  return [=](Canvas& c) {
    c.painter.fillRect(box(c), qcolor(fill));
    c.painter.fillRect(QRectF(0, 0, c.size.width(), c.hairline()), qcolor(st::color::separator));
  };
}

Painter tabBar() { return bar(ui::style::color::surface); }

Painter segmented(int chosen, Color accent, Color other) {
  return [=](Canvas& c) {
    const QRectF whole = box(c);
    const double half = whole.width() / 2;
    QPainterPath pill;
    const double r = clampRadius(whole, ui::style::radius::medium);
    pill.addRoundedRect(whole, r, r);
    for (int side = 0; side < 2; ++side) {
      QPainterPath part;
      part.addRect(QRectF(half * side, 0, half, whole.height()));
      c.painter.fillPath(pill.intersected(part), qcolor(side == chosen ? accent : other));
    }
  };
}

Painter icon(std::string_view name, Color color, double fraction) {
  const QString text = iconText(name);
  return [=](Canvas& c) { drawGlyph(c, text, IconFamily, centred(c, fraction), qcolor(color), true); };
}

Painter emoji(std::string_view utf8, double fraction) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  return [=](Canvas& c) {
    // The emoji font's line box is taller than its pictures: size the font so the picture fills the box.
    drawGlyph(c, text, EmojiFamily, centred(c, fraction * 0.82), QColor(Qt::black), false);
  };
}

Painter iconTile(std::string_view name, Color glyph, Color tile, bool rounded, double fraction) {
  const QString text = iconText(name);
  return [=](Canvas& c) {
    const QRectF area = centred(c, 1.0);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(qcolor(tile));
    if (rounded) {
      c.painter.drawRoundedRect(area, area.width() * 0.24, area.width() * 0.24);
    } else {
      c.painter.drawEllipse(area);
    }
    drawGlyph(c, text, IconFamily, centred(c, fraction), qcolor(glyph), true);
  };
}

Painter emojiTile(std::string_view utf8, Color tile, double fraction) {
  const Painter face = emoji(utf8, fraction);
  return [=](Canvas& c) {
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(qcolor(tile));
    c.painter.drawEllipse(centred(c, 1.0));
    face(c);
  };
}

Painter badge() {
  return [](Canvas& c) {
    const QRectF area = centred(c, 1.0);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(qcolor(st::color::surface));
    c.painter.drawEllipse(area);
    const double ring = std::max(1.5, area.width() * 0.08);
    c.painter.setBrush(qcolor(st::color::negative));
    c.painter.drawEllipse(area.adjusted(ring, ring, -ring, -ring));
  };
}

Painter bubble(bool mine, Color fill, Color border) {
  return [=](Canvas& c) {
    constexpr double Tail = 6, Radius = 12, TailTop = 10, TailHeight = 12;
    const double w = c.size.width(), h = c.size.height();
    const double inset = c.hairline() / 2;
    const QRectF body(mine ? inset : Tail + inset, inset, w - Tail - 2 * inset, h - 2 * inset);
    QPainterPath path;
    path.addRoundedRect(body, Radius, Radius);
    QPainterPath tail;
    const double edge = mine ? body.right() : body.left();
    const double tip = mine ? w - inset : inset;
    tail.moveTo(edge, TailTop);
    tail.quadTo(edge, TailTop + 4, tip, TailTop + 2);
    tail.quadTo(edge, TailTop + TailHeight * 0.6, edge, TailTop + TailHeight);
    tail.closeSubpath();
    const QPainterPath shape = path.united(tail).simplified();
    c.painter.setPen(border.isClear() ? QPen(Qt::NoPen) : QPen(qcolor(border), c.hairline()));
    c.painter.setBrush(qcolor(fill));
    c.painter.drawPath(shape);
  };
}

Painter roleMark(Color tone, std::string_view glyph, bool outlined) {
  const QString text = iconText(glyph);
  return [=](Canvas& c) {
    const double inset = outlined ? c.hairline() * 1.5 : 0;
    const QRectF area = centred(c, 1.0).adjusted(inset, inset, -inset, -inset);
    c.painter.setPen(outlined ? QPen(qcolor(tone), c.hairline() * 2) : QPen(Qt::NoPen));
    c.painter.setBrush(qcolor(outlined ? st::color::surface : tone));
    c.painter.drawRoundedRect(area, area.width() * 0.28, area.width() * 0.28);
    drawGlyph(c, text, IconFamily, centred(c, 0.72), qcolor(outlined ? tone : st::color::textOnBrand), true);
  };
}

Painter layered(std::initializer_list<Painter> painters) {
  std::vector<Painter> all(painters);
  return [all](Canvas& c) {
    for (const auto& painter : all) {
      c.painter.save();
      painter(c);
      c.painter.restore();
    }
  };
}

}  // namespace zorva::artwork

namespace zorva::artwork {

Painter listRow(Color fill, bool roundTop, bool roundBottom, bool separator) {
  return [=](Canvas& c) {
    const QRectF whole = box(c);
    const double r = clampRadius(whole, ui::style::radius::medium);
    QPainterPath path;
    path.addRoundedRect(whole, r, r);
    // Square off the corners that join the next row.
    if (!roundTop) path.addRect(QRectF(0, 0, whole.width(), whole.height() / 2));
    if (!roundBottom) path.addRect(QRectF(0, whole.height() / 2, whole.width(), whole.height() / 2));
    c.painter.fillPath(path.simplified(), qcolor(fill));
    if (separator && !roundBottom) {
      c.painter.fillRect(QRectF(0, whole.height() - c.hairline(), whole.width(), c.hairline()),
                         qcolor(ui::style::color::separator));
    }
  };
}

Painter iconAt(std::string_view name, Color color, QRectF where) {
  const QString text = iconText(name);
  return [=](Canvas& c) { drawGlyph(c, text, IconFamily, where, qcolor(color), true); };
}

Painter toggle(bool on) {
  return [=](Canvas& c) {
    capsule(on ? ui::style::color::positive : ui::style::color::neutral)(c);
    const double h = c.size.height(), knob = h - 4;
    const double x = on ? c.size.width() - 2 - knob : 2;
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(qcolor(ui::style::color::surface));
    c.painter.drawEllipse(QRectF(x, 2, knob, knob));
  };
}

Painter circleOutline(Color color, double width) {
  return [=](Canvas& c) {
    const QRectF area = centred(c, 1.0).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    c.painter.setPen(QPen(qcolor(color), width));
    c.painter.setBrush(Qt::NoBrush);
    c.painter.drawEllipse(area);
  };
}

Painter growth(double fraction, Color tone) {
  const QString flower = iconText("local_florist");
  return [=](Canvas& c) {
    const QRectF area = centred(c, 1.0);
    const double width = std::max(2.0, area.width() / 9);
    const QRectF track = area.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    c.painter.setBrush(qcolor(ui::style::color::surface));
    c.painter.setPen(QPen(qcolor(ui::style::color::separator), width));
    c.painter.drawEllipse(track);
    if (fraction > 0) {
      c.painter.setPen(QPen(qcolor(tone), width, Qt::SolidLine, Qt::RoundCap));
      c.painter.drawArc(track, 90 * 16, -static_cast<int>(std::lround(360 * 16 * std::min(1.0, fraction))));
    }
    drawGlyph(c, flower, IconFamily, centred(c, 0.56), qcolor(fraction > 0 ? tone : ui::style::color::neutral), true);
  };
}

Painter strip(std::initializer_list<std::string_view> icons, Color glyph, Color tint) {
  std::vector<QString> texts;
  for (auto name : icons) texts.push_back(iconText(name));
  return [=](Canvas& c) {
    roundedFill(tint, ui::style::radius::large)(c);
    const double slot = c.size.width() / static_cast<double>(texts.size());
    const double side = std::min(slot, c.size.height()) * 0.56;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const QRectF where(slot * static_cast<double>(i) + (slot - side) / 2, (c.size.height() - side) / 2, side, side);
      drawGlyph(c, texts[i], IconFamily, where, qcolor(glyph), true);
    }
  };
}

}  // namespace zorva::artwork
