#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace zorva::ui {

namespace {
constexpr double BarMargin = 5;
constexpr Font BarTitleFont = Font::boldSystem(20);
constexpr Font BarButtonFont = Font::boldSystem(12);
constexpr const char* DefaultBackTitle = "返回";

std::shared_ptr<View> barButtonView(const BarButtonItem& item) {
  if (item.customView) return item.customView;
  auto button = std::make_shared<Button>(Rect{}, ButtonType::Custom);
  button->setTitle(item.title, ControlState::Normal);
  button->titleLabel().setFont(BarButtonFont);
  button->setBackgroundColor(Color::rgb(0, 0, 0, 0.15));
  button->layer().cornerRadius = 5;
  button->contentEdgeInsets = EdgeInsets{0, 8, 0, 8};
  const Size fitted = button->sizeThatFits({});
  button->setFrame(Rect::make(0, 0, std::max(50.0, fitted.width), 30));
  auto action = item.action;
  button->addAction([action](Control&) { if (action) action(); }, ControlEvent::TouchUpInside);
  return button;
}
}  // namespace

NavigationBar::NavigationBar() : titleLabel_(std::make_shared<Label>()) {
  setFrame(Rect::make(0, 0, ScreenWidth, Height));
  titleLabel_->setBackgroundColor(Color::clear());
  titleLabel_->setTextColor(Color::white());
  titleLabel_->setFont(BarTitleFont);
  titleLabel_->setTextAlignment(TextAlignment::Center);
  addSubview(titleLabel_);
}

void NavigationBar::drawContent(Canvas& canvas) const {
  if (backgroundImage) {
    canvas.drawImage(backgroundImage, bounds());
  } else {
    canvas.fillRect(bounds(), tintColor);
  }
}

NavigationController::NavigationController() = default;

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  if (root) {
    adoptChild(*root);
    stack_.push_back(std::move(root));
  }
}

NavigationController::~NavigationController() {
  // The view may outlive this controller (added by hand elsewhere): it must not call back.
  if (isViewLoaded()) {
    if (auto* container = dynamic_cast<ContainerView*>(&view())) container->onLayout = nullptr;
  }
  for (auto& controller : stack_) releaseChild(*controller);
}

ViewController* NavigationController::topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }

NavigationBar& NavigationController::navigationBar() {
  (void)view();
  return *bar_;
}

std::vector<ViewController*> NavigationController::visibleChildren() const {
  if (auto* top = topViewController()) return {top};
  return {};
}

bool NavigationController::hidesBottomBar() const {
  return std::any_of(stack_.begin() + (stack_.empty() ? 0 : 1), stack_.end(),
                     [](const auto& c) { return c->hidesBottomBarWhenPushed; });
}

void NavigationController::loadView() {
  auto container = std::make_shared<ContainerView>(Application::shared().applicationFrame());
  container->onLayout = [this] { layoutContent(); };
  container->setBackgroundColor(Color::white());
  container->setClipsToBounds(true);
  bar_ = std::make_shared<NavigationBar>();
  container->addSubview(bar_);
  setView(container);
  if (auto* top = topViewController()) view().insertSubviewBelowSubview(top->viewPtr(), bar_.get());
  layoutContent();
  updateBar();
}

void NavigationController::viewWillAppear(bool /*animated*/) {
  layoutContent();
  updateBar();
}

void NavigationController::layoutContent() {
  if (!isViewLoaded() || !bar_) return;
  const Rect b = view().bounds();
  bar_->setFrame(Rect::make(0, 0, b.size.width, NavigationBar::Height));
  bar_->setHidden(barHidden_);
  const double top = barHidden_ ? 0 : NavigationBar::Height;
  if (auto* controller = topViewController(); controller && controller->isViewLoaded()) {
    controller->view().setFrame(Rect::make(0, top, b.size.width, b.size.height - top));
  }
}

void NavigationController::updateBar() {
  if (!bar_) return;
  ViewController* top = topViewController();
  if (bar_->backButton_) bar_->backButton_->removeFromSuperview();
  bar_->backButton_.reset();
  for (auto* old : {&bar_->leftView_, &bar_->rightView_, &bar_->titleView_}) {
    if (*old) (*old)->removeFromSuperview();
    old->reset();
  }
  if (!top) return;
  NavigationItem& item = top->navigationItem();
  const double w = bar_->bounds().size.width;
  const double h = NavigationBar::Height;
  const std::string title = item.title.empty() ? top->title() : item.title;
  bar_->titleLabel_->setText(title);
  bar_->titleLabel_->setFrame(Rect::make(80, 0, w - 160, h));
  bar_->titleLabel_->setHidden(item.titleView != nullptr);
  if (item.titleView) {
    bar_->titleView_ = item.titleView;
    const Size s = item.titleView->bounds().size;
    item.titleView->setFrame(Rect::make((w - s.width) / 2, (h - s.height) / 2, s.width, s.height));
    bar_->addSubview(item.titleView);
  }
  if (item.leftBarButtonItem) {
    bar_->leftView_ = barButtonView(*item.leftBarButtonItem);
  } else if (stack_.size() > 1 && !item.hidesBackButton) {
    auto& previous = *stack_[stack_.size() - 2];
    BarButtonItem back;
    if (previous.navigationItem().backBarButtonItem) back = *previous.navigationItem().backBarButtonItem;
    if (back.title.empty() && !back.customView) back.title = previous.title().empty() ? DefaultBackTitle : previous.title();
    std::weak_ptr<Object> weak = weak_from_this();
    back.action = [this, weak] {
      if (weak.lock()) popViewControllerAnimated(true);
    };
    auto button = barButtonView(back);
    bar_->backButton_ = std::dynamic_pointer_cast<Button>(button);
    bar_->leftView_ = button;
  }
  if (item.rightBarButtonItem) bar_->rightView_ = barButtonView(*item.rightBarButtonItem);
  if (auto& left = bar_->leftView_) {
    const Size s = left->bounds().size;
    left->setFrame(Rect::make(BarMargin, (h - s.height) / 2, s.width, s.height));
    bar_->addSubview(left);
  }
  if (auto& right = bar_->rightView_) {
    const Size s = right->bounds().size;
    right->setFrame(Rect::make(w - BarMargin - s.width, (h - s.height) / 2, s.width, s.height));
    bar_->addSubview(right);
  }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
  barHidden_ = hidden;
  layoutContent();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller) return;
  if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
    popToViewController(controller.get(), animated);
    return;
  }
  // A controller inside another container stays there.
  if (controller->parentViewController() && controller->parentViewController() != this) return;
  finishTransition();
  ViewController* from = topViewController();
  adoptChild(*controller);
  stack_.push_back(controller);
  transition(from, controller.get(), true, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  if (stack_.size() <= 1) return nullptr;
  finishTransition();
  auto popped = stack_.back();
  stack_.pop_back();
  transition(popped.get(), topViewController(), false, animated);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* controller,
                                                                                      bool animated) {
  const auto it = std::find_if(stack_.begin(), stack_.end(), [&](const auto& c) { return c.get() == controller; });
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  finishTransition();
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  stack_.erase(it + 1, stack_.end());
  // The ones between leave without appearance calls.
  for (std::size_t i = 0; i + 1 < popped.size(); ++i) {
    if (popped[i]->isViewLoaded()) popped[i]->view().removeFromSuperview();
    releaseChild(*popped[i]);
  }
  transition(popped.back().get(), topViewController(), false, animated);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  finishTransition();
  auto old = std::move(stack_);
  ViewController* from = old.empty() ? nullptr : old.back().get();
  stack_.clear();
  for (auto& c : controllers) {
    if (!c || std::find(stack_.begin(), stack_.end(), c) != stack_.end()) continue;
    adoptChild(*c);
    stack_.push_back(std::move(c));
  }
  for (auto& c : old) {
    const bool kept = std::find(stack_.begin(), stack_.end(), c) != stack_.end();
    if (!kept && c.get() != from) {
      if (c->isViewLoaded()) c->view().removeFromSuperview();
      releaseChild(*c);
    }
  }
  ViewController* to = topViewController();
  if (from == to) return;
  // Keep the old top alive until its disappearance is over.
  std::shared_ptr<ViewController> keepFrom;
  for (auto& c : old) {
    if (c.get() == from) keepFrom = c;
  }
  const bool push = true;
  transition(from, to, push, animated);
}

void NavigationController::transition(ViewController* from, ViewController* to, bool push, bool animated) {
  // A stack whose view was put on screen by hand (not by a container) still tells its children.
  const bool onScreen = isViewLoaded() && view().window() && !view().window()->hidden();
  const bool visible = isVisible() || (onScreen && !parentViewController());
  std::shared_ptr<ViewController> fromPtr, toPtr;
  if (from) fromPtr = std::static_pointer_cast<ViewController>(from->shared_from_this());
  if (to) toPtr = std::static_pointer_cast<ViewController>(to->shared_from_this());
  if (isViewLoaded() && to) {
    (void)to->viewPtr();  // did-load comes before the appearance calls
  }
  if (visible) {
    if (from) from->beginAppearance(false, animated);
    if (to) to->beginAppearance(true, animated);
  }
  if (isViewLoaded()) {
    if (to) view().insertSubviewBelowSubview(to->viewPtr(), bar_.get());
    layoutContent();
    updateBar();
  }
  if (auto* tabs = tabBarController()) tabs->updateBottomBar();
  pending_ = Pending{fromPtr, toPtr, animated};
  const std::uint64_t serial = ++transitionSerial_;
  if (!(animated && visible && isViewLoaded() && from && to && from->isViewLoaded())) {
    finishTransition();
    return;
  }
  // The slide: the new view comes in from the right on a push, the old one leaves to the right on a pop.
  const double w = view().bounds().size.width;
  View& toView = to->view();
  View& fromView = from->view();
  const Rect toFinal = toView.frame();
  const Rect fromStart = fromView.frame();
  toView.setFrame(toFinal.offsetBy(push ? w : -w, 0));
  std::weak_ptr<Object> weak = weak_from_this();
  Application::shared().animator().animate(
      AnimationOptions{TransitionDuration, 0, AnimationCurve::EaseInOut, push ? "push" : "pop"},
      [&] {
        toView.setFrame(toFinal);
        fromView.setFrame(fromStart.offsetBy(push ? -w : w, 0));
      },
      [this, weak, serial](bool) {
        if (weak.lock() && serial == transitionSerial_) finishTransition();
      });
}

void NavigationController::finishTransition() {
  if (!pending_) return;
  Pending done = std::move(*pending_);
  pending_.reset();
  ViewController* from = done.from.get();
  const bool fromStays = from && std::find(stack_.begin(), stack_.end(), done.from) != stack_.end();
  if (from && from != topViewController() && from->isViewLoaded() && isViewLoaded() &&
      from->view().superview() == &view()) {
    from->view().removeFromSuperview();
  }
  layoutContent();
  if (from) from->endAppearance(done.animated);
  if (done.to) done.to->endAppearance(done.animated);
  if (from && !fromStays) releaseChild(*from);
}

}  // namespace zorva::ui
