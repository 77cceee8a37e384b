#pragma once

// The test driver's gestures for scroll views, tables and text inputs. Like UiDriver's own, every
// touch goes through Application::dispatchTouch and time moves only on the manual clock.

#include <functional>
#include <string_view>

#include "platform/Clock.h"
#include "platform/ui/Geometry.h"

namespace zorva::ui {

class Application;
class ScrollView;
class TableView;
class UiDriver;
class View;
struct IndexPath;

class UiInput {
 public:
  UiInput(UiDriver& driver, Application& application) : driver_(driver), app_(application) {}

  // A finger put on the scroll view's centre and moved by delta (positive y: the finger moves down,
  // so the content moves down and the offset falls). A fling leaves with speed, so the content
  // glides on; otherwise the finger rests before lifting. False when the centre is not reachable.
  bool drag(ScrollView& view, Point delta, bool fling = false);
  // A finger put down, moved and held there (the drag is not ended); release() lifts it.
  bool dragAndHold(ScrollView& view, Point delta);
  void release();
  // One wheel step over the view (what the window does for the mouse wheel).
  void wheel(ScrollView& view, Point delta);

  // Taps the row's cell; false when the row has no cell on screen or its centre is covered.
  bool selectRow(TableView& table, IndexPath path);
  // Swipes the row to the left and then taps its delete button (confirm) or the row's left end.
  // False when the row is not on screen or shows no delete button after the swipe.
  bool swipeToDelete(TableView& table, IndexPath path, bool confirm = true);
  // --- text: keys go to the first responder through the window's key path ---
  // Taps the input to give it the focus; false when the tap does not reach it or it takes no focus.
  bool focus(View& input);
  // Types the text a character at a time; false when some character was refused.
  bool type(std::string_view utf8);
  // An input method's finished composition: one edit.
  bool commit(std::string_view utf8);
  bool backspace(int times = 1);
  bool pressReturn();

  // Drags the table up by a screen at a time until its last row shows; returns how many drags.
  int scrollToBottom(TableView& table, const std::function<void()>& afterEachDrag = {});

 private:
  static constexpr int TouchId = 9002;
  // Puts a finger down at `at` and moves it by delta in even steps, `step` apart.
  void moveFinger(Point at, Point delta, Duration step);
  UiDriver& driver_;
  Application& app_;
  Point held_{};
};

}  // namespace zorva::ui
