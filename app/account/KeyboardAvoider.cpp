#include "app/account/KeyboardAvoider.h"

#include <algorithm>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace zorva::app {

namespace {

const char* const kKeyboardMoves[] = {ui::KeyboardWillShowNotification, ui::KeyboardWillChangeFrameNotification};

// The view holding the focus when it is a text input inside root.
ui::View* focusedFieldIn(const ui::View& root) {
  auto* input = ui::textInputOf(ui::Application::shared().firstResponder());
  if (input == nullptr || !input->owner().isDescendantOfView(&root)) return nullptr;
  return &input->owner();
}

// The frames (window coordinates) of the shown text fields inside view, but for the one left out.
void collectFields(const ui::View& view, const ui::View* leftOut, std::vector<ui::Rect>& frames) {
  for (const auto& sub : view.subviews()) {
    if (sub->hidden()) continue;
    if (sub.get() != leftOut && dynamic_cast<const ui::TextField*>(sub.get()) != nullptr)
      frames.push_back(sub->convertRectToView(sub->bounds(), nullptr));
    collectFields(*sub, leftOut, frames);
  }
}

}  // namespace

KeyboardAvoider::KeyboardAvoider(std::shared_ptr<ui::View> root, SubmitFor submitFor)
    : root_(root), submitFor_(std::move(submitFor)) {
  auto& center = NotificationCenter::defaultCenter();
  for (const char* name : kKeyboardMoves) {
    center.addObserver(this, name, nullptr, [this](const Notification& notice) {
      apply(ui::Keyboard::notice(notice.userInfo).frameEnd.minY());
    });
  }
  center.addObserver(this, ui::KeyboardWillHideNotification, nullptr, [this](const Notification&) { apply(std::nullopt); });
  // The focus moved to another field while the keyboard stays up.
  center.addObserver(this, ui::TextFieldTextDidBeginEditingNotification, nullptr, [this](const Notification&) {
    const auto& keyboard = ui::Keyboard::shared();
    if (keyboard.visible()) apply(keyboard.frame().minY());
  });
}

KeyboardAvoider::~KeyboardAvoider() { NotificationCenter::defaultCenter().removeObserver(this); }

double KeyboardAvoider::shift() const {
  auto view = scrolled_.lock();
  return view ? view->bounds().origin.y : 0;
}

void KeyboardAvoider::backgroundTapped() {
  auto root = root_.lock();
  if (!root) return;
  if (ui::View* field = focusedFieldIn(*root)) field->resignFirstResponder();
}

void KeyboardAvoider::scroll(ui::View& view, double by) {
  auto current = scrolled_.lock();
  if (current.get() != &view) {
    if (current) scroll(*current, 0);
    scrolled_ = view.sharedFromThis();
    clippedBefore_ = view.clipsToBounds();
  }
  ui::Rect bounds = view.bounds();
  if (bounds.origin.y != by) {
    bounds.origin.y = by;
    view.setBounds(bounds);
  }
  view.setClipsToBounds(by != 0 || clippedBefore_);
}

void KeyboardAvoider::apply(std::optional<double> keyboardTop) {
  auto root = root_.lock();
  if (!root) return;
  ui::View* field = keyboardTop ? focusedFieldIn(*root) : nullptr;
  if (field == nullptr) {
    if (auto current = scrolled_.lock()) scroll(*current, 0);
    return;
  }
  // The page: the screen's subview the field lies in (the screen itself for a field directly on it).
  ui::View* page = field;
  while (page->superview() != nullptr && page->superview() != root.get()) page = page->superview();
  if (page->superview() == nullptr) page = root.get();
  const double now = page == scrolled_.lock().get() ? page->bounds().origin.y : 0;
  // Where the field and its button lie with the page not scrolled.
  const auto unscrolled = [&](const ui::View& view) {
    ui::Rect r = view.convertRectToView(view.bounds(), nullptr);
    r.origin.y += now;
    return r;
  };
  const ui::Rect fieldRect = unscrolled(*field);
  double bottom = fieldRect.maxY();
  if (ui::View* submit = submitFor_ ? submitFor_(*field) : nullptr; submit && !submit->hidden()) {
    bottom = std::max(bottom, unscrolled(*submit).maxY());
  }
  // Never so far that the field itself leaves the top of the page.
  const ui::Rect pageRect = page->convertRectToView(page->bounds(), nullptr);
  const double pageTop = std::max(pageRect.minY(), ui::StatusBarHeight);
  const double most = std::max(0.0, fieldRect.minY() - pageTop);
  double by = std::clamp(bottom + kGap - *keyboardTop, 0.0, most);
  // No other field of the page is left cut by the page's top edge, where a tap on its middle would
  // land on what lies above the page: it shows whole when the focused field still clears the
  // keyboard then, else it goes out of sight whole.
  std::vector<ui::Rect> others;
  collectFields(*page, field, others);
  for (const auto& other : others) {
    const ui::Rect r{{other.minX(), other.minY() + now}, other.size};
    if (!(r.minY() < pageTop + by && pageTop + by < r.maxY())) continue;
    const double whole = std::max(0.0, r.minY() - pageTop);
    by = fieldRect.maxY() - whole + kGap <= *keyboardTop ? whole : std::min(r.maxY() - pageTop, most);
  }
  scroll(*page, by);
}

}  // namespace zorva::app
