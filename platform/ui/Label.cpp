#include "platform/ui/Label.h"

#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/detail/Properties.h"

namespace zorva::ui {

namespace {
// How far the font shrinks in one step while fitting a single line.
constexpr double ShrinkStep = 0.5;
constexpr double Unlimited = 1e6;
}  // namespace

Label::Label() {
  setUserInteractionEnabled(false);
  setBackgroundColor(Color::white());
}

Label::Label(Rect frame) : Label() { setFrame(frame); }

void Label::invalidate() {
  linesValid_ = false;
  markTreeChanged();
}

void Label::setText(std::string text) {
  text_ = std::move(text);
  invalidate();
}
void Label::setFont(Font font) {
  font_ = font;
  invalidate();
}
void Label::setTextColor(Color color) {
  textColor_ = color;
  markTreeChanged();
}
void Label::setHighlightedTextColor(Color color) {
  highlightedTextColor_ = color;
  markTreeChanged();
}
void Label::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  markTreeChanged();
}
void Label::setShadowColor(Color color) {
  shadowColor_ = color;
  markTreeChanged();
}
void Label::setShadowOffset(Size offset) {
  shadowOffset_ = offset;
  markTreeChanged();
}
void Label::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  markTreeChanged();
}
void Label::setNumberOfLines(int lines) {
  numberOfLines_ = std::max(0, lines);
  invalidate();
}
void Label::setLineBreakMode(LineBreak mode) {
  lineBreak_ = mode;
  invalidate();
}
void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
  adjustsFontSize_ = adjusts;
  invalidate();
}
void Label::setMinimumFontSize(double size) {
  minimumFontSize_ = size;
  invalidate();
}
void Label::setEnabled(bool enabled) {
  enabled_ = enabled;
  markTreeChanged();
}

void Label::setBounds(Rect bounds) {
  if (bounds.size != this->bounds().size) linesValid_ = false;
  View::setBounds(bounds);
}

Font Label::drawnFont() const {
  if (!adjustsFontSize_ || numberOfLines_ != 1 || minimumFontSize_ <= 0 || text_.empty()) return font_;
  const double width = bounds().size.width;
  const auto& metrics = TextMetrics::shared();
  Font f = font_;
  while (f.size - ShrinkStep >= minimumFontSize_ && metrics.width(text_, f) > width) f.size -= ShrinkStep;
  if (metrics.width(text_, f) > width) f.size = std::max(minimumFontSize_, std::min(f.size, font_.size));
  return f;
}

Color Label::drawnTextColor() const {
  Color c = (highlighted_ && !highlightedTextColor_.isClear()) ? highlightedTextColor_ : textColor_;
  if (!enabled_) c.alpha *= 0.44;
  return c;
}

const std::vector<TextLine>& Label::laidOutLines() const {
  const Font font = drawnFont();
  if (linesValid_ && font == linesFont_) return lines_;
  const auto& metrics = TextMetrics::shared();
  const double lineHeight = metrics.lineHeight(font);
  // Only whole lines that fit the height are drawn (always at least one).
  const int fitting = lineHeight > 0 ? std::max(1, static_cast<int>(std::floor((bounds().size.height + 1) / lineHeight))) : 1;
  const int maxLines = numberOfLines_ == 0 ? fitting : std::min(numberOfLines_, fitting);
  lines_ = text_.empty() ? std::vector<TextLine>{}
                         : metrics.lines(text_, font, bounds().size.width, lineBreak_, maxLines);
  linesFont_ = font;
  linesValid_ = true;
  return lines_;
}

std::vector<Point> Label::lineOrigins() const {
  const auto& lines = laidOutLines();
  const double lineHeight = TextMetrics::shared().lineHeight(linesFont_);
  const Rect b = bounds();
  const double blockHeight = lineHeight * static_cast<double>(lines.size());
  double y = b.origin.y + std::floor((b.size.height - blockHeight) / 2);
  std::vector<Point> origins;
  origins.reserve(lines.size());
  for (const auto& line : lines) {
    double x = b.origin.x;
    if (alignment_ == TextAlignment::Center) x += std::floor((b.size.width - line.width) / 2);
    if (alignment_ == TextAlignment::Right) x += b.size.width - line.width;
    origins.push_back(Point{x, y});
    y += lineHeight;
  }
  return origins;
}

Size Label::sizeThatFits(Size size) const {
  if (text_.empty()) return Size{0, 0};
  const auto& metrics = TextMetrics::shared();
  if (numberOfLines_ == 1) return metrics.size(text_, font_);
  const double width = size.width > 0 ? size.width : Unlimited;
  const double height = numberOfLines_ > 0 ? metrics.lineHeight(font_) * numberOfLines_ : Unlimited;
  return metrics.size(text_, font_, Size{width, height}, lineBreak_);
}

void Label::drawContent(Canvas& canvas) const {
  const auto& lines = laidOutLines();
  const auto origins = lineOrigins();
  const Color color = drawnTextColor();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!shadowColor_.isClear()) {
      canvas.drawText(lines[i].text, linesFont_, shadowColor_,
                      Point{origins[i].x + shadowOffset_.width, origins[i].y + shadowOffset_.height});
    }
    canvas.drawText(lines[i].text, linesFont_, color, origins[i]);
  }
}

bool Label::applyProperty(std::string_view key, const Value& value, std::string& error) {
  using namespace props;
  if (key == "text") return readString(value, key, error, [&](std::string s) { setText(std::move(s)); });
  if (key == "font") return readFont(value, key, error, [&](Font f) { setFont(f); });
  if (key == "textColor") return readColor(value, key, error, [&](Color c) { setTextColor(c); });
  if (key == "highlightedTextColor") return readColor(value, key, error, [&](Color c) { setHighlightedTextColor(c); });
  if (key == "shadowColor") return readColor(value, key, error, [&](Color c) { setShadowColor(c); });
  if (key == "shadowOffset") {
    Size s;
    if (!toSize(value, s)) return fail(error, key, "[dx, dy]");
    setShadowOffset(s);
    return true;
  }
  if (key == "numberOfLines") return readInt(value, key, error, [&](int n) { setNumberOfLines(n); });
  if (key == "adjustsFontSizeToFitWidth") return readBool(value, key, error, [&](bool b) { setAdjustsFontSizeToFitWidth(b); });
  if (key == "minimumFontSize") return readNumber(value, key, error, [&](double s) { setMinimumFontSize(s); });
  if (key == "textAlignment") {
    static constexpr std::string_view names[] = {"left", "center", "right"};
    TextAlignment a{};
    if (!readEnum(value, key, error, names, a)) return false;
    setTextAlignment(a);
    return true;
  }
  if (key == "lineBreakMode") {
    static constexpr std::string_view names[] = {"wordWrap", "characterWrap", "clip", "truncateHead", "truncateTail",
                                                 "truncateMiddle"};
    LineBreak mode{};
    if (!readEnum(value, key, error, names, mode)) return false;
    setLineBreakMode(mode);
    return true;
  }
  return View::applyProperty(key, value, error);
}

std::string Label::describe() const { return View::describe() + " \"" + text_ + "\""; }

}  // namespace zorva::ui
