#pragma once

// Plain values of the UI toolkit: geometry in points, colours, fonts and the toolkit's enumerations.
// Enumerations keep the phone toolkit's numbers, since screens store and compare them as numbers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace zorva::ui {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;

  static constexpr Rect make(double x, double y, double w, double h) { return Rect{{x, y}, {w, h}}; }
  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  bool isEmpty() const { return size.width == 0 || size.height == 0; }
  // Half-open: the right and bottom edges are outside, as the toolkit's hit tests expect.
  bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  Rect offsetBy(double dx, double dy) const { return Rect::make(origin.x + dx, origin.y + dy, size.width, size.height); }
  Rect insetBy(double dx, double dy) const {
    return Rect::make(origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy);
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A range of UTF-16 code units, as text inputs and selections count them.
struct Range16 {
  int location = 0;
  int length = 0;
  int end() const { return location + length; }
  friend bool operator==(const Range16&, const Range16&) = default;
};

// Components are fractions 0..1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;

  static constexpr Color rgb(double r, double g, double b, double a = 1) { return Color{r, g, b, a}; }
  static constexpr Color rgb255(int r, int g, int b, double a = 1) { return Color{r / 255.0, g / 255.0, b / 255.0, a}; }
  static constexpr Color clear() { return Color{}; }
  static constexpr Color black() { return Color{0, 0, 0, 1}; }
  static constexpr Color white() { return Color{1, 1, 1, 1}; }
  static constexpr Color gray() { return Color{0.5, 0.5, 0.5, 1}; }
  static constexpr Color lightGray() { return Color{2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
  static constexpr Color darkGray() { return Color{1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
  bool isClear() const { return alpha <= 0; }
  Color withAlpha(double a) const { return Color{red, green, blue, a}; }
  friend bool operator==(const Color&, const Color&) = default;
};

// "system font N" and "bold system font N": the one family, N points.
struct Font {
  double size = 17;
  bool bold = false;

  static constexpr Font system(double size) { return Font{size, false}; }
  static constexpr Font boldSystem(double size) { return Font{size, true}; }
  friend bool operator==(const Font&, const Font&) = default;
};

// Row-vector affine map: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static constexpr AffineTransform identity() { return AffineTransform{}; }
  static AffineTransform rotation(double radians) {
    const double cs = std::cos(radians), sn = std::sin(radians);
    return AffineTransform{cs, sn, -sn, cs, 0, 0};
  }
  static constexpr AffineTransform scale(double sx, double sy) { return AffineTransform{sx, 0, 0, sy, 0, 0}; }
  static constexpr AffineTransform translation(double x, double y) { return AffineTransform{1, 0, 0, 1, x, y}; }
  bool isIdentity() const { return *this == AffineTransform{}; }
  Point apply(Point p) const { return Point{a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // This transform followed by `then`.
  AffineTransform concat(const AffineTransform& then) const {
    return AffineTransform{a * then.a + b * then.c,         a * then.b + b * then.d,
                           c * then.a + d * then.c,         c * then.b + d * then.d,
                           tx * then.a + ty * then.c + then.tx, tx * then.b + ty * then.d + then.ty};
  }
  AffineTransform inverted() const {
    const double det = a * d - b * c;
    if (det == 0) return *this;
    return AffineTransform{d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

// Smallest rectangle holding the four transformed corners.
inline Rect applyToRect(const AffineTransform& t, const Rect& r) {
  const Point corners[] = {t.apply({r.minX(), r.minY()}), t.apply({r.maxX(), r.minY()}),
                           t.apply({r.minX(), r.maxY()}), t.apply({r.maxX(), r.maxY()})};
  double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const auto& p : corners) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

enum class LineBreak : int {
  WordWrap = 0,
  CharacterWrap = 1,
  Clip = 2,
  TruncateHead = 3,
  TruncateTail = 4,
  TruncateMiddle = 5,
};

enum class TextAlignment : int { Left = 0, Center = 1, Right = 2 };

enum class ContentMode : int {
  ScaleToFill = 0,
  ScaleAspectFit = 1,
  ScaleAspectFill = 2,
  Redraw = 3,
  Center = 4,
  Top = 5,
  Bottom = 6,
  Left = 7,
  Right = 8,
  TopLeft = 9,
  TopRight = 10,
  BottomLeft = 11,
  BottomRight = 12,
};

// Bit masks, combined with |.
namespace ControlEvent {
inline constexpr std::uint32_t TouchDown = 1u << 0;
inline constexpr std::uint32_t TouchDownRepeat = 1u << 1;
inline constexpr std::uint32_t TouchDragInside = 1u << 2;
inline constexpr std::uint32_t TouchDragOutside = 1u << 3;
inline constexpr std::uint32_t TouchDragEnter = 1u << 4;
inline constexpr std::uint32_t TouchDragExit = 1u << 5;
inline constexpr std::uint32_t TouchUpInside = 1u << 6;
inline constexpr std::uint32_t TouchUpOutside = 1u << 7;
inline constexpr std::uint32_t TouchCancel = 1u << 8;
inline constexpr std::uint32_t ValueChanged = 1u << 12;
inline constexpr std::uint32_t EditingDidBegin = 1u << 16;
inline constexpr std::uint32_t EditingChanged = 1u << 17;
inline constexpr std::uint32_t EditingDidEnd = 1u << 18;
inline constexpr std::uint32_t EditingDidEndOnExit = 1u << 19;
inline constexpr std::uint32_t AllTouchEvents = 0x00000FFFu;
inline constexpr std::uint32_t AllEditingEvents = 0x000F0000u;
inline constexpr std::uint32_t AllEvents = 0xFFFFFFFFu;
}  // namespace ControlEvent

// Bit masks; Normal is the absence of the others.
namespace ControlState {
inline constexpr std::uint32_t Normal = 0;
inline constexpr std::uint32_t Highlighted = 1u << 0;
inline constexpr std::uint32_t Disabled = 1u << 1;
inline constexpr std::uint32_t Selected = 1u << 2;
}  // namespace ControlState

enum class ButtonType : int { Custom = 0, RoundedRect = 1 };

enum class ActivityIndicatorStyle : int { WhiteLarge = 0, White = 1, Gray = 2 };

enum class AnimationCurve : int { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

enum class GestureState : int { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };

enum class AppState : int { Active = 0, Inactive = 1, Background = 2 };

enum class StatusBarStyle : int { Default = 0, BlackTranslucent = 1, BlackOpaque = 2 };

// Window levels: higher levels are drawn and hit-tested above lower ones.
inline constexpr double WindowLevelNormal = 0;
inline constexpr double WindowLevelAlert = 2000;
inline constexpr double WindowLevelStatusBar = 1000;

// The screen the toolkit lays out on: 320×480 points, a 20-point status bar on top.
inline constexpr double ScreenWidth = 320;
inline constexpr double ScreenHeight = 480;
inline constexpr double StatusBarHeight = 20;

}  // namespace zorva::ui
