#include "widgets/ViewHelpers.h"

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace zorva::ui {

void removeAllSubViews(View& view) {
  // A copy of the subview list: removing changes it.
  const std::vector<std::shared_ptr<View>> subviews = view.subviews();
  for (const auto& sub : subviews) sub->removeFromSuperview();
}

View* getParentView(const View& view, std::string_view className) {
  for (View* up = view.superview(); up; up = up->superview()) {
    if (up->isKindOf(className)) return up;
    if (up->isKindOf("Window")) return nullptr;
  }
  return nullptr;
}

}  // namespace zorva::ui
