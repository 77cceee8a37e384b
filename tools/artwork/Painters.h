#pragma once

// The kinds of picture the artwork draws, each a function of a painter, the picture's size in
// points and the style's colours. The painter is already scaled to the output's pixels per point.

#include <QPainter>
#include <QSizeF>

#include <functional>
#include <string_view>

#include "platform/ui/Style.h"

namespace zorva::artwork {

struct Canvas {
  QPainter& painter;
  QSizeF size;   // points
  double scale;  // pixels per point
  double hairline() const { return 1.0 / scale; }
};

using Painter = std::function<void(Canvas&)>;
using ui::Color;

QColor qcolor(Color color);

// Flat rounded shapes; `radius` is clamped to half the short side.
Painter roundedFill(Color fill, double radius);
Painter roundedOutline(Color fill, Color border, double radius);
Painter capsule(Color fill);
Painter dot(Color fill, double fraction = 1.0);
Painter ring(Color color, double fraction);                 // a loading ring: three quarters of a circle
Painter levelBar(Color from, Color to, double radius);      // a horizontal gradient bar
Painter hairlineRule(Color color, bool atTop);              // a one-pixel line across, at the top or the middle
Painter shadowFade(double opacity);                         // black fading downwards
Painter pattern();                                          // the window's faint dotted paper

// Bars: a plain bar with a top hairline; the tab bar's (the selected tab shows by its indicator,
// icon and title, which follow every selection, where the bar's picture follows only taps).
Painter bar(Color fill);
Painter tabBar();
// A two-part choice, one half in the accent (0 left, 1 right), the other in `other`; the titles are
// the buttons' own.
Painter segmented(int chosen, Color accent, Color other);

// Glyphs: an icon of the icon font, or an emoji, fitted to `fraction` of the box and centred.
Painter icon(std::string_view name, Color color, double fraction = 0.9);
Painter emoji(std::string_view utf8, double fraction = 0.94);
// An icon on a filled circle (`rounded` false) or rounded square.
Painter iconTile(std::string_view name, Color glyph, Color tile, bool rounded = false, double fraction = 0.56);
Painter emojiTile(std::string_view utf8, Color tile, double fraction = 0.62);
// A badge: a circle in the state red with a white ring.
Painter badge();
// Chat bubbles: `mine` has its tail on the right. Tail and corners sit inside caps of 19 (left) by
// 28 (top) points.
Painter bubble(bool mine, Color fill, Color border);
// A role mark of the channel lists: a rounded square of the tone with a glyph.
Painter roleMark(Color tone, std::string_view glyph, bool outlined);
// A row of a grouped list: rounded top and/or bottom corners, a separator along the bottom.
Painter listRow(Color fill, bool roundTop, bool roundBottom, bool separator);
// An icon in a given rectangle of the picture (points).
Painter iconAt(std::string_view name, Color color, QRectF where);
// An on/off switch: a capsule track with its knob.
Painter toggle(bool on);
// A circle's outline.
Painter circleOutline(Color color, double width);
// A growing bud: a track ring, the part grown so far as an arc, and a flower glyph in the middle.
Painter growth(double fraction, Color tone);
// Icons spaced evenly along a tinted strip.
Painter strip(std::initializer_list<std::string_view> icons, Color glyph, Color tint);
// Draws each in turn.
Painter layered(std::initializer_list<Painter> painters);

}  // namespace zorva::artwork
