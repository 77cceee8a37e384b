#include "platform/ui/ModalPanel.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

namespace zorva::ui {

namespace {
// Never destroyed: the shared application, which may outlive any other static at exit, releases
// the panels still shown when it goes.
std::vector<ModalPanel*>& shownPanels() {
  static auto* list = new std::vector<ModalPanel*>;
  return *list;
}
}  // namespace

ModalPanel::~ModalPanel() { std::erase(shownPanels(), this); }

void ModalPanel::releaseAll() {
  const auto panels = std::exchange(shownPanels(), {});
  std::vector<std::shared_ptr<ModalPanel>> released;
  for (ModalPanel* panel : panels) {
    panel->visible_ = false;
    if (panel->window_) panel->window_->setVisible(false);
    panel->window_.reset();
    released.push_back(std::move(panel->self_));
  }
}

int ModalPanel::addButtonWithTitle(std::string title) {
  buttonTitles_.push_back(std::move(title));
  rebuildButtons();
  return numberOfButtons() - 1;
}

std::string ModalPanel::buttonTitleAtIndex(int index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttonTitles_[static_cast<std::size_t>(index)];
}

Button* ModalPanel::buttonAtIndex(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= buttons_.size()) return nullptr;
  return buttons_[static_cast<std::size_t>(index)].get();
}

void ModalPanel::rebuildButtons() {
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  for (std::size_t i = 0; i < buttonTitles_.size(); ++i) {
    auto button = std::make_shared<Button>(Rect{}, ButtonType::Custom);
    button->setTitle(buttonTitles_[i], ControlState::Normal);
    const int index = static_cast<int>(i);
    std::weak_ptr<bool> alive = alive_;
    button->addAction(
        [this, alive, index](Control&) {
          if (!alive.expired() && visible_) buttonPressed(index);
        },
        ControlEvent::TouchUpInside);
    addSubview(button);
    buttons_.push_back(std::move(button));
  }
  setNeedsLayout();
}

void ModalPanel::present() {
  if (visible_) return;
  self_ = std::static_pointer_cast<ModalPanel>(shared_from_this());
  window_ = std::make_shared<Window>();
  window_->setWindowLevel(WindowLevelAlert);
  window_->setBackgroundColor(Color::rgb(0, 0, 0, 0.4));
  layoutSubviews();
  window_->addSubview(self_);
  window_->setVisible(true);
  visible_ = true;
  shownPanels().push_back(this);
}

bool ModalPanel::close(bool animated, double seconds, const std::function<void()>& changes, std::function<void()> done) {
  if (!visible_) return false;
  visible_ = false;
  std::erase(shownPanels(), this);
  auto window = std::move(window_);
  auto keep = std::move(self_);
  auto finish = [this, keep, window, done = std::move(done)] {
    removeFromSuperview();
    if (window) window->setVisible(false);
    if (done) done();
  };
  if (!animated || !window) {
    finish();
    return true;
  }
  // Touches pass through at once; the panel leaves while the animation runs.
  window->setUserInteractionEnabled(false);
  Application::shared().animator().animate(AnimationOptions{seconds, 0, AnimationCurve::EaseInOut, className()},
                                           [&] {
                                             if (changes) changes();
                                             window->setAlpha(0);
                                           },
                                           [finish](bool) { finish(); });
  return true;
}

}  // namespace zorva::ui
