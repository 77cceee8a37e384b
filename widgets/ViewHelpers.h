#pragma once

// Helpers the screens share on view trees: removing all subviews, finding an ancestor or a direct
// subview by class, and the data life-cycle messages that a view passes to its whole subtree
// (views that care override them by mixing in ViewDataMessages). Also the small records that go
// with the channel views.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/Geometry.h"

namespace zorva::ui {

class View;

void removeAllSubViews(View& view);
// The nearest ancestor of the class (or a subclass); null when a window that is not of the class,
// or the top of the tree, is reached first.
View* getParentView(const View& view, std::string_view className);
// The first direct subview of the class (or a subclass), or null.
View* getSubViewOfClass(const View& view, std::string_view className);

// A view that answers the data life-cycle messages itself. Each default passes the message on to
// every subview of the view, in order; unLoadData then also refreshes the view.
class ViewDataMessages {
 public:
  virtual ~ViewDataMessages() = default;
  virtual void onLoadSubViews();
  virtual void unLoadSubViews();
  virtual void onLoadData();
  virtual void unLoadData();
  virtual void refreshViewWithData();
  virtual void frameHasBeenChanged();
  virtual void keyBoardHasBeenShowed();
  virtual void keyBoardHasBeenHidden();

 protected:
  // The view that mixes this in.
  virtual View& dataView() = 0;
};

// The messages sent to any view: to its own answer when it has one, else on to its subviews.
enum class DataMessage {
  OnLoadSubViews,
  UnLoadSubViews,
  OnLoadData,
  UnLoadData,
  RefreshViewWithData,
  FrameHasBeenChanged,
  KeyBoardHasBeenShowed,
  KeyBoardHasBeenHidden,
};
void sendDataMessage(View& view, DataMessage message);
// Removes every loading view (SplashView) below the view, at any depth, without looking inside
// the removed ones.
void removeAllSplashViewInSubViews(View& view);

// A channel's text-sending limits, as its text-sending check answers them.
struct SImInfo {
  std::uint32_t initWaitingMinutes = 0;  // minutes a guest must have been in the channel before speaking
  std::uint32_t intervalSeconds = 0;     // minimum seconds between two texts
  std::uint32_t waitingSeconds = 0;      // seconds still to wait before the next text
  std::uint32_t maxAllowedLength = 0;    // longest text allowed, in characters
};

struct FlagOfView {
  FlagOfView() = default;
  explicit FlagOfView(Rect rect) : originalRectBeforeKeyBoardShow(rect) {}
  bool dataHasBeenLoaded = false;
  bool subViewsHasBeenLoaded = false;
  Rect originalRectBeforeKeyBoardShow{};
};

}  // namespace zorva::ui

namespace zorva::ui {
class Button;
}

namespace zorva::Utils {

// Replaces the button's normal and highlighted background images by copies that stretch only
// between the caps; a state without a background image stays without one.
void setupStretchBackImageForButton(ui::Button& button, std::int32_t width, std::int32_t height);

}  // namespace zorva::Utils
