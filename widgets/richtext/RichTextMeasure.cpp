#include "widgets/richtext/RichTextMeasure.h"

#include "platform/Text.h"
#include "platform/ui/TextMetrics.h"

namespace zorva::ui {

namespace {

class PlatformMeasure : public RichTextMeasure {
 public:
  Size size(std::u16string_view text, Font font) const override {
    return TextMetrics::shared().size(text::toUtf8(text), font);
  }
  std::vector<double> prefixWidths(std::u16string_view text, Font font) const override {
    return TextMetrics::shared().prefixWidths(text, font);
  }
};

}  // namespace

std::vector<double> RichTextMeasure::prefixWidths(std::u16string_view text, Font font) const {
  std::vector<double> widths(text.size() + 1, 0.0);
  for (std::size_t i = 1; i <= text.size(); ++i) widths[i] = size(text.substr(0, i), font).width;
  return widths;
}

const RichTextMeasure& RichTextMeasure::platform() {
  static const PlatformMeasure measure;
  return measure;
}

}  // namespace zorva::ui
