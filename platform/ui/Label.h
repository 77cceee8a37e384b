#pragma once

// A label: text in one font and colour, broken into lines by TextMetrics; the window draws
// exactly laidOutLines().

#include <string>
#include <vector>

#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"

namespace zorva::ui {

class Label : public View {
  ZORVA_UI_CLASS(Label, View)
 public:
  Label();
  explicit Label(Rect frame);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  Font font() const { return font_; }
  void setFont(Font font);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  // Used while highlighted, when set (alpha above 0).
  void setHighlightedTextColor(Color color);
  bool highlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  void setShadowColor(Color color);
  void setShadowOffset(Size offset);
  void setTextAlignment(TextAlignment alignment);
  // 0: as many as fit.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  void setLineBreakMode(LineBreak mode);
  // Single-line labels only: the font shrinks (not below the minimum) until the text fits the width.
  void setAdjustsFontSizeToFitWidth(bool adjusts);
  void setMinimumFontSize(double size);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);

  // The font the lines are drawn with (smaller than font() when shrunk to fit).
  Font drawnFont() const;
  // The colour the text is drawn with now.
  Color drawnTextColor() const;
  // The lines drawn, as TextMetrics breaks the text for the bounds' width and the line limit.
  const std::vector<TextLine>& laidOutLines() const;
  // Where each laid-out line's box starts, in bounds coordinates (vertically centred, aligned).
  std::vector<Point> lineOrigins() const;

  void setBounds(Rect bounds) override;
  Size sizeThatFits(Size size) const override;
  void drawContent(Canvas& canvas) const override;
  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;
  std::string describe() const override;

 private:
  void invalidate();
  std::string text_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  Color highlightedTextColor_ = Color::clear();
  Color shadowColor_ = Color::clear();
  Size shadowOffset_{0, -1};
  TextAlignment alignment_ = TextAlignment::Left;
  int numberOfLines_ = 1;
  LineBreak lineBreak_ = LineBreak::TruncateTail;
  bool adjustsFontSize_ = false;
  double minimumFontSize_ = 0;
  bool highlighted_ = false;
  bool enabled_ = true;
  mutable bool linesValid_ = false;
  mutable std::vector<TextLine> lines_;
  mutable Font linesFont_;
};

}  // namespace zorva::ui
