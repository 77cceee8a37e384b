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
  PrefixWidths prefixWidths(std::u16string_view text, Font font) const override {
    return TextMetrics::shared().prefixWidths(text, font);
  }
};

}  // namespace

PrefixWidths RichTextMeasure::prefixWidths(std::u16string_view text, Font font) const {
  return PrefixWidths(text.size(), [this, text, font](std::size_t i) { return size(text.substr(0, i), font).width; });
}

const RichTextMeasure& RichTextMeasure::platform() {
  static const PlatformMeasure measure;
  return measure;
}

}  // namespace zorva::ui
