#include "platform/ui/ActionSheet.h"

#include <algorithm>

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"

namespace zorva::ui {

namespace {
constexpr double Margin = 20;
constexpr double ButtonHeight = 44;
constexpr double Gap = 8;
constexpr double SlideDuration = 0.3;
constexpr Font TitleFont = Font::system(13);

std::vector<ActionSheet*>& shown() {
  static std::vector<ActionSheet*> list;
  return list;
}
}  // namespace

ActionSheet::ActionSheet() : titleLabel_(std::make_shared<Label>()) {
  setBackgroundColor(Color::rgb(0.1, 0.1, 0.1, 0.9));
  titleLabel_->setFont(TitleFont);
  titleLabel_->setTextColor(Color::lightGray());
  titleLabel_->setBackgroundColor(Color::clear());
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setLineBreakMode(LineBreak::WordWrap);
  addSubview(titleLabel_);
}

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> sheetDelegate,
                         std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : ActionSheet() {
  title_ = std::move(title);
  titleLabel_->setText(title_);
  delegate = std::move(sheetDelegate);
  if (destructiveButtonTitle) destructiveIndex_ = addButtonWithTitle(std::move(*destructiveButtonTitle));
  for (auto& other : otherButtonTitles) addButtonWithTitle(std::move(other));
  if (cancelButtonTitle) cancelIndex_ = addButtonWithTitle(std::move(*cancelButtonTitle));
}

ActionSheet::~ActionSheet() { std::erase(shown(), this); }

int ActionSheet::addButtonWithTitle(std::string title) {
  buttonTitles_.push_back(std::move(title));
  build();
  return static_cast<int>(buttonTitles_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttonTitles_[static_cast<std::size_t>(index)];
}

int ActionSheet::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelIndex_ && i != destructiveIndex_) return i;
  }
  return -1;
}

Button* ActionSheet::buttonAtIndex(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= buttons_.size()) return nullptr;
  return buttons_[static_cast<std::size_t>(index)].get();
}

void ActionSheet::build() {
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  for (std::size_t i = 0; i < buttonTitles_.size(); ++i) {
    auto button = std::make_shared<Button>(Rect{}, ButtonType::Custom);
    button->setTitle(buttonTitles_[i], ControlState::Normal);
    button->layer().cornerRadius = 8;
    const int index = static_cast<int>(i);
    std::weak_ptr<bool> weak = alive_;
    button->addAction(
        [this, weak, index](Control&) {
          if (auto keep = weak.lock(); keep && visible_) {
            if (auto d = delegate.lock()) d->clickedButtonAtIndex(*this, index);
            dismissWithClickedButtonIndex(index, true);
          }
        },
        ControlEvent::TouchUpInside);
    addSubview(button);
    buttons_.push_back(std::move(button));
  }
  setNeedsLayout();
}

void ActionSheet::layoutSubviews() {
  const double inner = ScreenWidth - 2 * Margin;
  double y = Gap * 2;
  if (!title_.empty()) {
    const double h = TextMetrics::shared().size(title_, TitleFont, Size{inner, 1e6}, LineBreak::WordWrap).height;
    titleLabel_->setFrame(Rect::make(Margin, y, inner, h));
    y += h + Gap * 2;
  }
  // Buttons in index order; the cancel button last, a little apart.
  const auto styleOf = [&](std::size_t i) {
    Button& b = *buttons_[i];
    const bool destructive = static_cast<int>(i) == destructiveIndex_;
    const bool cancel = static_cast<int>(i) == cancelIndex_;
    b.setBackgroundColor(destructive ? Color::rgb(0.8, 0.1, 0.1) : cancel ? Color::darkGray() : Color::white());
    b.setTitleColor(destructive || cancel ? Color::white() : Color::black(), ControlState::Normal);
  };
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (static_cast<int>(i) == cancelIndex_) continue;
    styleOf(i);
    buttons_[i]->setFrame(Rect::make(Margin, y, inner, ButtonHeight));
    y += ButtonHeight + Gap;
  }
  if (cancelIndex_ >= 0 && static_cast<std::size_t>(cancelIndex_) < buttons_.size()) {
    styleOf(static_cast<std::size_t>(cancelIndex_));
    y += Gap;
    buttons_[static_cast<std::size_t>(cancelIndex_)]->setFrame(Rect::make(Margin, y, inner, ButtonHeight));
    y += ButtonHeight + Gap;
  }
  const double height = y + Gap;
  if (bounds().size.height != height) setFrame(Rect::make(0, ScreenHeight - height, ScreenWidth, height));
}

void ActionSheet::showFromTabBar(TabBar& tabBar) { present(tabBar.window()); }

void ActionSheet::showInView(View& view) { present(view.window()); }

void ActionSheet::present(Window* /*over*/) {
  if (visible_) return;
  self_ = std::static_pointer_cast<ActionSheet>(shared_from_this());
  window_ = std::make_shared<Window>();
  window_->setWindowLevel(WindowLevelAlert);
  window_->setBackgroundColor(Color::rgb(0, 0, 0, 0.4));
  layoutSubviews();
  window_->addSubview(self_);
  window_->setVisible(true);
  visible_ = true;
  shown().push_back(this);
  // Slides up from the bottom edge.
  const Rect final = frame();
  setFrame(final.offsetBy(0, final.size.height));
  Application::shared().animator().animate(AnimationOptions{SlideDuration, 0, AnimationCurve::EaseOut, "sheet"},
                                           [&] { setFrame(final); });
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
  if (!visible_) return;
  visible_ = false;
  std::erase(shown(), this);
  const auto keep = self_;
  if (auto d = delegate.lock()) d->willDismissWithButtonIndex(*this, index);
  auto window = std::move(window_);
  const auto finish = [this, keep, window, index] {
    removeFromSuperview();
    if (window) window->setVisible(false);
    if (auto d = delegate.lock()) d->didDismissWithButtonIndex(*this, index);
    self_.reset();
  };
  if (!animated || !window) {
    finish();
    return;
  }
  const Rect down = frame().offsetBy(0, frame().size.height);
  window->setUserInteractionEnabled(false);
  Application::shared().animator().animate(AnimationOptions{SlideDuration, 0, AnimationCurve::EaseIn, "sheet"},
                                           [&] {
                                             setFrame(down);
                                             window->setAlpha(0);
                                           },
                                           [finish](bool) { finish(); });
}

std::vector<ActionSheet*> ActionSheet::visibleSheets() { return shown(); }

}  // namespace zorva::ui
