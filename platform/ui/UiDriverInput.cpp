#include "platform/ui/UiDriverInput.h"

#include <chrono>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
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

bool UiInput::selectRow(TableView& table, IndexPath path) {
  driver_.settle();
  table.layoutIfNeeded();
  TableViewCell* cell = table.cellForRowAtIndexPath(path);
  return cell != nullptr && driver_.tap(*cell);
}

bool UiInput::swipeToDelete(TableView& table, IndexPath path, bool confirm) {
  driver_.settle();
  table.layoutIfNeeded();
  TableViewCell* cell = table.cellForRowAtIndexPath(path);
  Point at;
  if (cell == nullptr || !driver_.screenCenter(*cell, at)) return false;
  moveFinger(at, Point{-120, 0}, std::chrono::milliseconds(20));
  release();
  cell = table.cellForRowAtIndexPath(path);
  if (cell == nullptr || cell->deleteConfirmationButton() == nullptr) return false;
  if (confirm) return driver_.tap(*cell->deleteConfirmationButton());
  const Point left = cell->convertPointToView(Point{5, cell->bounds().size.height / 2}, nullptr);
  driver_.tapAt(left);
  return true;
}

int UiInput::scrollToBottom(TableView& table, const std::function<void()>& afterEachDrag) {
  int drags = 0;
  table.layoutIfNeeded();
  const double page = table.bounds().size.height - 20;
  while (table.contentOffset().y < table.maximumContentOffset().y && drags < 100000) {
    if (!drag(table, Point{0, -page})) break;
    ++drags;
    driver_.advanceSeconds(ScrollView::DecelerationTime + 0.05);  // let a bounce at the end settle
    if (afterEachDrag) afterEachDrag();
  }
  return drags;
}

}  // namespace zorva::ui
