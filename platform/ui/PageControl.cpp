#include "platform/ui/PageControl.h"

#include <algorithm>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace zorva::ui {

PageControl::PageControl() = default;

PageControl::PageControl(Rect frame) : Control(frame) {}

void PageControl::setNumberOfPages(int pages) {
  pages = std::max(0, pages);
  if (pages == pages_) return;
  pages_ = pages;
  // Dots are the first subviews; extra subviews a subclass added stay after them.
  auto shown = dots();
  for (int i = static_cast<int>(shown.size()) - 1; i >= pages_; --i) shown[static_cast<std::size_t>(i)]->removeFromSuperview();
  for (int i = static_cast<int>(shown.size()); i < pages_; ++i) {
    auto dot = std::make_shared<ImageView>(Rect::make(0, 0, DotSize, DotSize));
    dot->layer().cornerRadius = DotSize / 2;
    dot->setUserInteractionEnabled(false);
    insertSubviewAtIndex(dot, static_cast<std::size_t>(i));
  }
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
  setNeedsLayout();
  updateDots();
}

void PageControl::setCurrentPage(int page) {
  current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
  updateDots();
}

std::vector<ImageView*> PageControl::dots() const {
  std::vector<ImageView*> out;
  for (const auto& view : subviews()) {
    if (static_cast<int>(out.size()) == pages_) break;
    if (auto* dot = dynamic_cast<ImageView*>(view.get())) out.push_back(dot);
  }
  return out;
}

void PageControl::layoutSubviews() {
  const auto shown = dots();
  const double width = shown.empty() ? 0 : shown.size() * DotSize + (shown.size() - 1) * DotSpacing;
  double x = (bounds().size.width - width) / 2;
  for (auto* dot : shown) {
    const Size s = dot->image() ? dot->image()->size() : Size{DotSize, DotSize};
    dot->setFrame(Rect::make(x, (bounds().size.height - s.height) / 2, s.width, s.height));
    x += DotSize + DotSpacing;
  }
  if (hidesForSinglePage) setHidden(pages_ <= 1);
}

void PageControl::updateDots() {
  const auto shown = dots();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    shown[i]->setBackgroundColor(Color::white().withAlpha(static_cast<int>(i) == current_ ? 1.0 : 0.3));
  }
}

void PageControl::endTracking(const Touch& touch) {
  Control::endTracking(touch);
  if (!touchIsInside(touch) || pages_ == 0) return;
  const double x = touch.locationInView(this).x;
  const int page = std::clamp(current_ + (x < bounds().size.width / 2 ? -1 : 1), 0, pages_ - 1);
  if (page == current_) return;
  current_ = page;
  sendActionsForControlEvents(ControlEvent::ValueChanged);
  updateDots();
}

bool PageControl::applyProperty(std::string_view key, const Value& value, std::string& error) {
  if (key == "numberOfPages" && value.is_number_integer()) {
    setNumberOfPages(value.get<int>());
    return true;
  }
  if (key == "currentPage" && value.is_number_integer()) {
    setCurrentPage(value.get<int>());
    return true;
  }
  return Control::applyProperty(key, value, error);
}

}  // namespace zorva::ui
