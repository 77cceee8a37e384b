#include "widgets/KeyboardAvoider.h"

#include <algorithm>

#include "platform/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace zorva::ui {

namespace {

const char* const kKeyboardMoves[] = {ui::KeyboardWillShowNotification, ui::KeyboardWillChangeFrameNotification};

// The view holding the focus when it is a text input inside root.
ui::View* focusedFieldIn(const ui::View& root) {
  auto* input = ui::textInputOf(ui::Application::shared().firstResponder());
  if (input == nullptr || !input->owner().isDescendantOfView(&root)) return nullptr;
  return &input->owner();
}

// Calls back for every shown text input inside the view (the view's own hidden ones and those of
// hidden parents left out).
void forEachShownField(const ui::View& view, const std::function<void(const ui::View&)>& each) {
  for (const auto& child : view.subviews()) {
    if (child->hidden()) continue;
    if (ui::textInputOf(child.get()) != nullptr) each(*child);
    forEachShownField(*child, each);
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
  const ui::Rect pageRect = page->convertRectToView(page->bounds(), nullptr);
  const double pageTop = std::max(pageRect.minY(), ui::StatusBarHeight);
  // First the field itself, whole, between the page's top and the keyboard.
  const double most = std::max(0.0, fieldRect.minY() - pageTop);
  const double least = std::clamp(fieldRect.maxY() + kGap - *keyboardTop, 0.0, most);
  // Then its submit button, as far as the page's first field stays in sight: a field above the
  // focused one that went out under the title bar could not be tapped to fill it in.
  double wanted = least;
  if (ui::View* submit = submitFor_ ? submitFor_(*field) : nullptr; submit && !submit->hidden()) {
    double firstFieldTop = fieldRect.minY();
    forEachShownField(*page, [&](const ui::View& other) { firstFieldTop = std::min(firstFieldTop, unscrolled(other).minY()); });
    wanted = std::clamp(unscrolled(*submit).maxY() + kGap - *keyboardTop, least, std::max(least, firstFieldTop - pageTop));
  }
  scroll(*page, std::min(wanted, most));
}

}  // namespace zorva::ui
