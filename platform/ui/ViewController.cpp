#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/Properties.h"

namespace zorva::ui {

namespace {
std::vector<ViewController*>& liveControllerList() {
  static std::vector<ViewController*> live;
  return live;
}
}  // namespace

ViewController::ViewController(std::string nibName) : nibName_(std::move(nibName)) { liveControllerList().push_back(this); }

ViewController::~ViewController() {
  std::erase(liveControllerList(), this);
  if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
  if (modal_) modal_->presenting_ = nullptr;
}

std::vector<ViewController*> ViewController::liveControllers() { return liveControllerList(); }

void ViewController::broadcastMemoryWarning() {
  const auto snapshot = liveControllerList();
  for (ViewController* controller : snapshot) {
    const auto& live = liveControllerList();
    if (std::find(live.begin(), live.end(), controller) != live.end()) controller->didReceiveMemoryWarning();
  }
}

void ViewController::declareOutlets(Outlets<ViewController>& outlets) {
  outlets.outlet(
      "view",
      [](ViewController& c, const std::shared_ptr<Object>& value) {
        auto view = std::dynamic_pointer_cast<View>(value);
        if (value && !view) return false;
        c.setView(std::move(view));
        return true;
      },
      [](const ViewController& c) -> Object* { return c.view_.get(); });
}

View& ViewController::view() { return *viewPtr(); }

std::shared_ptr<View> ViewController::viewPtr() {
  if (!view_ && !loading_) {
    loading_ = true;
    loadView();
    loading_ = false;
    if (!view_) {
      // A nib without a "view" outlet or a loadView that set nothing: an empty view, never a null.
      setView(std::make_shared<View>(Application::shared().applicationFrame()));
    }
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  if (view_ && view_->controller_ == this) view_->controller_ = nullptr;
  view_ = std::move(view);
  if (view_) view_->controller_ = this;
}

void ViewController::loadView() {
  if (!nibName_.empty()) {
    const auto result = InterfaceLoader::load(nibName_, this);
    if (!result.ok()) uiLog("interface \"" + nibName_ + "\": " + result.error);
    if (view_) return;
  }
  auto view = std::make_shared<View>(Application::shared().applicationFrame());
  view->setBackgroundColor(Color::white());
  setView(std::move(view));
}

void ViewController::didReceiveMemoryWarning() {
  if (!view_ || view_->window()) return;
  setView(nullptr);
  viewDidUnload();
}

void ViewController::setTitle(std::string title) {
  title_ = std::move(title);
  if (auto* nav = navigationController()) nav->updateNavigationBar();
}

NavigationController* ViewController::navigationController() const {
  for (ViewController* at = parent_; at; at = at->parent_) {
    if (auto* nav = dynamic_cast<NavigationController*>(at)) return nav;
  }
  return nullptr;
}

TabBarController* ViewController::tabBarController() const {
  for (ViewController* at = parent_; at; at = at->parent_) {
    if (auto* tab = dynamic_cast<TabBarController*>(at)) return tab;
  }
  return nullptr;
}

bool ViewController::applyProperty(std::string_view key, const Value& value, std::string& error) {
  using namespace props;
  if (key == "title") return readString(value, key, error, [&](std::string t) { setTitle(std::move(t)); });
  if (key == "nibName") {
    if (isViewLoaded()) return fail(error, key, "set before the view loads");
    return readString(value, key, error, [&](std::string n) { nibName_ = std::move(n); });
  }
  if (key == "hidesBottomBarWhenPushed") return readBool(value, key, error, [&](bool b) { hidesBottomBarWhenPushed = b; });
  if (key == "tabBarItem") {
    if (!value.is_object()) return fail(error, key, "an object: title, image, selectedImage, badgeValue, tag");
    for (const auto& [field, v] : value.items()) {
      bool ok = false;
      if (field == "title") ok = readString(v, field, error, [&](std::string t) { tabBarItem_.title = std::move(t); });
      else if (field == "badgeValue") ok = readString(v, field, error, [&](std::string b) { tabBarItem_.badgeValue = std::move(b); });
      else if (field == "tag") ok = readInt(v, field, error, [&](int t) { tabBarItem_.tag = t; });
      else if (field == "image") ok = readImage(v, field, error, [&](auto i) { tabBarItem_.image = std::move(i); });
      else if (field == "selectedImage") ok = readImage(v, field, error, [&](auto i) { tabBarItem_.selectedImage = std::move(i); });
      else ok = fail(error, "tabBarItem", "made of title, image, selectedImage, badgeValue and tag");
      if (!ok) return false;
    }
    return true;
  }
  return Responder::applyProperty(key, value, error);
}

Responder* ViewController::nextResponder() const {
  if (view_ && view_->superview()) return view_->superview();
  return parent_;
}

void ViewController::beginAppearance(bool appearing, bool animated) {
  if (appearing) {
    if (isVisible()) return;
    appearance_ = Appearance::Appearing;
    (void)viewPtr();
    viewWillAppear(animated);
  } else {
    if (!isVisible()) return;
    appearance_ = Appearance::Disappearing;
    viewWillDisappear(animated);
  }
  for (ViewController* child : visibleChildren()) child->beginAppearance(appearing, animated);
}

void ViewController::endAppearance(bool animated) {
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(animated);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(animated);
  } else {
    return;
  }
  for (ViewController* child : visibleChildren()) child->endAppearance(animated);
}

void ViewController::presentModalViewController(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller || modal_ || controller.get() == this || controller->presenting_) return;
  // A controller shown by a container presents from its outermost container, like the toolkit.
  ViewController* presenter = this;
  while (presenter->parent_) presenter = presenter->parent_;
  if (presenter != this) return presenter->presentModalViewController(std::move(controller), animated);
  Window* window = isViewLoaded() ? view_->window() : nullptr;
  if (!window) window = Application::shared().keyWindow();
  if (!window) return;
  const bool shown = isVisible();
  if (shown) beginAppearance(false, animated);
  modal_ = controller;
  controller->presenting_ = this;
  auto modalView = controller->viewPtr();
  modalView->setFrame(window->convertRectFromView(Application::shared().applicationFrame(), nullptr));
  if (shown) controller->beginAppearance(true, animated);
  window->addSubview(modalView);
  if (view_ && view_->superview() == window && !view_->hidden()) {
    view_->setHidden(true);
    hiddenForModal_ = true;
  }
  if (shown) {
    endAppearance(animated);
    controller->endAppearance(animated);
  }
}

void ViewController::dismissModalViewControllerAnimated(bool animated) {
  // Asked of the presented controller, it dismisses itself through its presenter; asked of a
  // controller inside a container, through the outermost container, which presented the modal.
  if (!modal_) {
    if (presenting_) {
      presenting_->dismissModalViewControllerAnimated(animated);
    } else if (parent_) {
      ViewController* outermost = parent_;
      while (outermost->parent_) outermost = outermost->parent_;
      if (outermost->modal_) outermost->dismissModalViewControllerAnimated(animated);
    }
    return;
  }
  auto modal = std::move(modal_);
  // A modal over this one goes first.
  if (modal->modal_) modal->dismissModalViewControllerAnimated(false);
  const bool shown = modal->isVisible();
  if (shown) {
    modal->beginAppearance(false, animated);
    beginAppearance(true, animated);
  }
  if (modal->isViewLoaded()) modal->view().removeFromSuperview();
  if (hiddenForModal_ && view_) view_->setHidden(false);
  hiddenForModal_ = false;
  modal->presenting_ = nullptr;
  if (shown) {
    modal->endAppearance(animated);
    endAppearance(animated);
  }
}

}  // namespace zorva::ui
