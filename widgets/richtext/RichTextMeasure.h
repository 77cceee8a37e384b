#pragma once

// Single-line text measurement for the rich-text layout, over UTF-16 text as the layout indexes
// it. The layout measures only through this, so that tests can give fixed advances; the
// platform's measurement is the one the window draws with.

#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/TextMetrics.h"

namespace zorva::ui {

class RichTextMeasure {
 public:
  virtual ~RichTextMeasure() = default;
  // The text on one line: its advance and one line's height (line breaks count as spaces).
  [[nodiscard]] virtual Size size(std::u16string_view text, Font font) const = 0;
  // The advance of every prefix of the text ([0] is 0, [n] the whole text), each measured when
  // read, for fitting many prefixes of one run; by default each prefix is measured alone (the
  // text must outlive the values).
  [[nodiscard]] virtual PrefixWidths prefixWidths(std::u16string_view text, Font font) const;

  // TextMetrics (main thread; needs the Qt application).
  static const RichTextMeasure& platform();
};

// The rest of a run from `from` on, measured from the run's prefix widths (one shaping of the whole
// run): each prefix of that rest as wide as a single measurement gives it (rounded up), with the
// font's line height; any other text through the measure given. The layout fits each line of a run
// through it (LineInfo::fitText), so a run is shaped once however many lines it takes.
class RunPrefixMeasure : public RichTextMeasure {
 public:
  // widths: prefixWidths of the whole run (its values are read as needed; both must outlive this).
  RunPrefixMeasure(std::u16string_view run, const PrefixWidths& widths, std::size_t from, const RichTextMeasure& other,
                   Font font);
  [[nodiscard]] Size size(std::u16string_view text, Font font) const override;

 private:
  std::u16string_view rest_;
  const PrefixWidths& widths_;
  std::size_t from_;
  const RichTextMeasure& other_;
  double lineHeight_;
};

}  // namespace zorva::ui
