#include "widgets/TextViews.h"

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

}  // namespace zorva::ui
