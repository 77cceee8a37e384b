// Sets any bytes as the text of a rich-text view under any feature mask (fetches left out: a
// fuzzer must not reach the network) and either side, at any width. The layout must end, every
// child must lie on a line inside the view's size, and the size may pass the maximum width only
// for a view or character wider than a whole line.
//
// Input: byte 0 the feature mask, byte 1 bit 0 the side, byte 2 the maximum width; the rest is
// the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "widgets/richtext/RichTextMeasure.h"
#include "widgets/richtext/ZRichEdit.h"

namespace {

// ASCII 7 points, anything else 15; lines 19 points: no font needed.
class FixedMeasure : public zorva::ui::RichTextMeasure {
 public:
  zorva::ui::Size size(std::u16string_view text, zorva::ui::Font) const override {
    double width = 0;
    for (const char16_t unit : text) width += unit < 0x80 ? 7 : (unit >= 0xDC00 && unit <= 0xDFFF ? 0 : 15);
    return zorva::ui::Size{width, 19};
  }
};

struct World {
  World() {
    const auto home = std::filesystem::temp_directory_path() / "zorva-richtext-fuzz";
    zorva::AppFolders::setShared(
        std::make_shared<const zorva::AppFolders>(home, zorva::AppFolders::fromEnvironment().resources()));
    loop.bindToCurrentThread();
    zorva::ui::Application::setShared(std::make_unique<zorva::ui::Application>(loop));
  }
  zorva::RunLoop loop;
  FixedMeasure measure;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  if (size < 3) return 0;
  using zorva::ui::ZRichEdit;
  const std::int32_t mask = data[0] & ~(ZRichEdit::kFetch | ZRichEdit::kShowLoading);
  const std::int32_t maxWidth = data[2];
  auto view = std::make_shared<ZRichEdit>(0, maxWidth, mask);
  view->setMeasure(world.measure);
  view->setMIsOnLeftSide((data[1] & 1) != 0);
  view->setText(std::string_view(reinterpret_cast<const char*>(data + 3), size - 3));
  const auto frame = view->frame();
  double widest = 0;
  for (const auto& child : view->subviews()) {
    const auto f = child->frame();
    if (f.origin.x < 0 || f.origin.y < 0 || f.maxY() > frame.size.height + 1e-9) std::abort();
    if (f.maxX() > frame.size.width + 1e-9) std::abort();
    widest = std::max(widest, f.size.width);
  }
  if (frame.size.width > maxWidth && frame.size.width > widest) std::abort();
  view->reset();
  if (!view->subviews().empty()) std::abort();
  return 0;
}
