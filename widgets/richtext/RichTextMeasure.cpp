#include "widgets/richtext/RichTextMeasure.h"

#include <cmath>

#include "platform/Text.h"
#include "platform/ui/TextMetrics.h"

namespace zorva::ui {

namespace {

class PlatformMeasure : public RichTextMeasure {
 public:
  Size size(std::u16string_view text, Font font) const override {
    return TextMetrics::shared().size(text::toUtf8(text), font);
  }
  PrefixWidths prefixWidths(std::u16string_view text, Font font) const override {
    return TextMetrics::shared().prefixWidths(text, font);
  }
};

}  // namespace

PrefixWidths RichTextMeasure::prefixWidths(std::u16string_view text, Font font) const {
  return PrefixWidths(text.size(), [this, text, font](std::size_t i) { return size(text.substr(0, i), font).width; });
}

RunPrefixMeasure::RunPrefixMeasure(std::u16string_view run, const PrefixWidths& widths, std::size_t from,
                                   const RichTextMeasure& other, Font font)
    : rest_(from <= run.size() ? run.substr(from) : std::u16string_view()),
      widths_(widths),
      from_(from),
      other_(other),
      lineHeight_(other.size(u" ", font).height) {}

Size RunPrefixMeasure::size(std::u16string_view text, Font font) const {
  const bool prefix = text.data() == rest_.data() && text.size() <= rest_.size() && widths_.size() > from_ + text.size();
  if (!prefix) return other_.size(text, font);
  // Rounded up as a single measurement is (a hair of float error is not a point).
  return Size{std::ceil(widths_[from_ + text.size()] - widths_[from_] - 1e-6), lineHeight_};
}

const RichTextMeasure& RichTextMeasure::platform() {
  static const PlatformMeasure measure;
  return measure;
}

}  // namespace zorva::ui
