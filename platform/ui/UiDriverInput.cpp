#include "platform/ui/UiDriverInput.h"

#include <chrono>

#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiDriver.h"

namespace zorva::ui {

namespace {
constexpr int DragSteps = 8;
}

void UiInput::moveFinger(Point at, Point delta, Duration step) {
  app_.dispatchTouch(TouchPhase::Began, at, TouchId);
  driver_.settle();
  for (int i = 1; i <= DragSteps; ++i) {
    driver_.advance(step);
    held_ = Point{at.x + delta.x * i / DragSteps, at.y + delta.y * i / DragSteps};
    app_.dispatchTouch(TouchPhase::Moved, held_, TouchId);
    driver_.settle();
  }
}

bool UiInput::dragAndHold(ScrollView& view, Point delta) {
  driver_.settle();
  Point at;
  if (!driver_.screenCenter(view, at)) return false;
  View* hit = app_.hitTest(at);
  if (hit == nullptr || !hit->isDescendantOfView(&view)) return false;
  moveFinger(at, delta, std::chrono::milliseconds(50));
  // Resting: the last move reads as no speed.
  driver_.advance(std::chrono::milliseconds(200));
  app_.dispatchTouch(TouchPhase::Moved, held_, TouchId);
  driver_.settle();
  return true;
}

void UiInput::release() {
  app_.dispatchTouch(TouchPhase::Ended, held_, TouchId);
  driver_.settle();
}

bool UiInput::drag(ScrollView& view, Point delta, bool fling) {
  if (!fling) {
    if (!dragAndHold(view, delta)) return false;
    release();
    return true;
  }
  driver_.settle();
  Point at;
  if (!driver_.screenCenter(view, at)) return false;
  moveFinger(at, delta, std::chrono::milliseconds(10));
  release();
  return true;
}

void UiInput::wheel(ScrollView& view, Point delta) {
  view.scrollByWheel(delta);
  driver_.settle();
}

}  // namespace zorva::ui
