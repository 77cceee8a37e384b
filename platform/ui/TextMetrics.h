#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

namespace zorva::ui {

// One laid-out line: the part of the text it shows and how wide it is drawn.
struct TextLine {
  std::size_t start = 0;   // byte offset of the line's first character in the measured UTF-8 text
  std::size_t length = 0;  // bytes of the measured text the line covers (trailing spaces included)
  std::string text;        // what is drawn: the covered text without its trailing break, or an elided form
  double width = 0;        // advance of `text` in points
};

// The advances of the prefixes of one unwrapped run by UTF-16 position (n + 1 values, the first
// 0). Each is measured when first read and kept: fitting a line reads only a few of them.
class PrefixWidths {
 public:
  PrefixWidths(std::size_t length, std::function<double(std::size_t)> measure);
  // Values known already.
  explicit PrefixWidths(std::vector<double> widths);

  [[nodiscard]] std::size_t size() const { return widths_.size(); }
  double operator[](std::size_t position) const;

 private:
  std::function<double(std::size_t)> measure_;
  mutable std::vector<double> widths_;
  mutable std::vector<bool> known_;
};

// The one place text is measured. It uses the font the window draws with (WenQuanYi Micro Hei,
// one point of the model is one pixel at scale 1; "bold" is synthesised), so the lines a label
// measures are exactly the lines that are drawn. Main thread only; needs the Qt application.
class TextMetrics {
 public:
  static const TextMetrics& shared();

  // The text on one line, not wrapped: its advance (rounded up) and one line's height. Line
  // breaks in the text count as spaces.
  Size size(std::string_view utf8, Font font) const;
  // The text wrapped within limit.width (word wrap, or character wrap for LineBreak::CharacterWrap; the other
  // modes wrap by word), as many whole lines as fit in limit.height (at least one): the widest line and
  // the lines' height, rounded up.
  Size size(std::string_view utf8, Font font, Size limit, LineBreak mode) const;
  // The lines drawn for the text in a box `width` wide. maxLines 0 means any number. When the text
  // needs more lines than allowed, the last line is cut by the mode: WordWrap and CharacterWrap drop the rest,
  // Clip keeps the rest on the line (drawn clipped), the truncating modes elide with "…".
  std::vector<TextLine> lines(std::string_view utf8, Font font, double width, LineBreak mode, int maxLines) const;
  // The advance of a single unwrapped run, not rounded (prefix searches measure with this).
  double width(std::string_view utf8, Font font) const;
  // The advance of every prefix of one unwrapped run, by UTF-16 position, from a single shaping
  // of the run; line breaks count as spaces. Read on the main thread while the font cache lives.
  PrefixWidths prefixWidths(std::u16string_view text, Font font) const;
  // Distance from one line's top to the next line's top.
  double lineHeight(Font font) const;
  // Distance from a line's top to its baseline.
  double ascent(Font font) const;

 private:
  TextMetrics() = default;
};

}  // namespace zorva::ui
