#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace zorva::ui {

Window::Window() : Window(Rect::make(0, 0, ScreenWidth, ScreenHeight)) {}

Window::Window(Rect frame) : View(frame) { setHidden(true); }

Window::~Window() {
  if (Application::hasShared()) Application::shared().forgetWindow(this);
}

void Window::setWindowLevel(double level) {
  level_ = level;
  markTreeChanged();
}

bool Window::isKeyWindow() const { return Application::hasShared() && Application::shared().keyWindow() == this; }

void Window::setVisible(bool visible) {
  if (visible) Application::shared().addWindow(std::static_pointer_cast<Window>(shared_from_this()));
  const bool appearing = visible && hidden();
  const bool disappearing = !visible && !hidden();
  if (root_ && appearing) root_->beginAppearance(true, false);
  if (root_ && disappearing) root_->beginAppearance(false, false);
  setHidden(!visible);
  if (root_ && (appearing || disappearing)) root_->endAppearance(false);
}

void Window::makeKeyWindow() {
  Application::shared().addWindow(std::static_pointer_cast<Window>(shared_from_this()));
  Application::shared().makeKey(this);
}

void Window::makeKeyAndVisible() {
  makeKeyWindow();
  setVisible(true);
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == root_) return;
  const bool shown = !hidden();
  auto old = std::move(root_);
  if (old) {
    if (shown) old->beginAppearance(false, false);
    if (old->isViewLoaded() && old->view().superview() == this) old->view().removeFromSuperview();
    if (shown) old->endAppearance(false);
  }
  root_ = std::move(controller);
  if (!root_) return;
  if (shown) root_->beginAppearance(true, false);
  addSubview(root_->viewPtr());
  layoutRoot();
  if (shown) root_->endAppearance(false);
}

void Window::layoutRoot() {
  if (!root_ || !root_->isViewLoaded()) return;
  View& view = root_->view();
  if (view.superview() != this) return;
  const Rect app = Application::shared().applicationFrame();
  view.setFrame(convertRectFromView(app, nullptr));
}

Responder* Window::nextResponder() const {
  return Application::hasShared() ? &Application::shared() : nullptr;
}

}  // namespace zorva::ui
