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
};

}  // namespace

const RichTextMeasure& RichTextMeasure::platform() {
  static const PlatformMeasure measure;
  return measure;
}

}  // namespace zorva::ui
