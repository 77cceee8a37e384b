#include "tests/support/ui/UiDriverInput.h"

#include <chrono>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/qt/WindowHost.h"
#include "tests/support/ui/UiDriver.h"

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

bool UiInput::focus(View& input) {
  if (!driver_.tap(input)) return false;
  return app_.firstResponder() == &input || textInputOf(app_.firstResponder()) == dynamic_cast<TextInput*>(&input);
}

namespace {
bool sendKey(Application& app, const KeyInput& key) {
  Responder* responder = app.firstResponder();
  return responder != nullptr && handleKeyInput(*responder, key);
}
}  // namespace

bool UiInput::type(std::string_view utf8) {
  bool all = true;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string one(utf8.substr(i, n));
    KeyInput key;
    if (one == "\n") key.kind = KeyInput::Kind::Return;
    else key.text = one;
    all = sendKey(app_, key) && all;
    i += n;
  }
  driver_.settle();
  return all;
}

bool UiInput::commit(std::string_view utf8) {
  const bool ok = sendKey(app_, KeyInput{KeyInput::Kind::Text, std::string(utf8), true});
  driver_.settle();
  return ok;
}

bool UiInput::backspace(int times) {
  bool all = true;
  for (int i = 0; i < times; ++i) all = sendKey(app_, KeyInput{KeyInput::Kind::Backspace, {}, false}) && all;
  driver_.settle();
  return all;
}

bool UiInput::pressReturn() {
  const bool ok = sendKey(app_, KeyInput{KeyInput::Kind::Return, {}, false});
  driver_.settle();
  return ok;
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
