#pragma once

// Helpers the screens share on view trees: removing all subviews and finding an ancestor by class.
// Also the channel's text-sending limits.

#include <cstdint>
#include <string_view>

namespace zorva::ui {

class View;

void removeAllSubViews(View& view);
// The nearest ancestor of the class (or a subclass); null when a window that is not of the class,
// or the top of the tree, is reached first.
View* getParentView(const View& view, std::string_view className);

// A channel's text-sending limits, as its text-sending check answers them.
struct SImInfo {
  std::uint32_t initWaitingMinutes = 0;  // minutes a guest must have been in the channel before speaking
  std::uint32_t intervalSeconds = 0;     // minimum seconds between two texts
  std::uint32_t waitingSeconds = 0;      // seconds still to wait before the next text
  std::uint32_t maxAllowedLength = 0;    // longest text allowed, in characters
};

}  // namespace zorva::ui
