#include "widgets/TextViews.h"

#include "platform/ui/Button.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"

namespace zorva::ui {

void CustomUITextView::setContentOffset(Point offset) {
  setContentInset(EdgeInsets{});
  TextView::setContentOffset(offset);
}

void HPAddBuddyTextView::setContentInset(EdgeInsets inset) {
  if (inset.bottom > BottomInset) inset.bottom = 0;
  inset.top = TopInset;
  TextView::setContentInset(inset);
}

void HPAddBuddyTextView::setContentOffset(Point offset) {
  if (isTracking() || isDecelerating()) {
    setContentInset(EdgeInsets{});
  } else if (offset.y < contentSize().height - frame().size.height + contentInset().bottom && scrollEnabled) {
    setContentInset(EdgeInsets{0, 0, BottomInset, 0});
  }
  TextView::setContentOffset(offset);
}

TextField* getMyTextField(const SearchBar& bar) {
  for (const auto& sub : bar.subviews())
    if (auto* field = dynamic_cast<TextField*>(sub.get())) return field;
  return nullptr;
}

Button* getMyButton(const SearchBar& bar) {
  for (const auto& sub : bar.subviews())
    if (auto* button = dynamic_cast<Button*>(sub.get())) return button;
  return nullptr;
}

}  // namespace zorva::ui
