#include "platform/ui/ActionSheet.h"

#include <algorithm>

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/Style.h"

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
  setBackgroundColor(style::color::page);
  titleLabel_->setFont(TitleFont);
  titleLabel_->setTextColor(style::color::textSecondary);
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

int ActionSheet::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelIndex_ && i != destructiveIndex_) return i;
  }
  return -1;
}

void ActionSheet::layoutSubviews() {
  const auto& buttons_ = buttons();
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
    b.layer().cornerRadius = style::radius::medium;
    const bool destructive = static_cast<int>(i) == destructiveIndex_;
    const bool cancel = static_cast<int>(i) == cancelIndex_;
    b.setBackgroundColor(destructive ? style::color::negative : cancel ? style::color::surfacePressed : style::color::surface);
    b.setTitleColor(destructive ? style::color::textOnBrand : style::color::text, ControlState::Normal);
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

void ActionSheet::showFromTabBar(TabBar& /*tabBar*/) { show(); }

void ActionSheet::showInView(View& /*view*/) { show(); }

void ActionSheet::show() {
  if (isVisible()) return;
  // Keys belong to the sheet while it is up, not to a field behind it.
  if (Responder* focused = Application::shared().firstResponder()) focused->resignFirstResponder();
  present();
  shown().push_back(this);
  // Slides up from the bottom edge.
  const Rect final = frame();
  setFrame(final.offsetBy(0, final.size.height));
  Application::shared().animator().animate(AnimationOptions{SlideDuration, 0, AnimationCurve::EaseOut, "sheet"},
                                           [&] { setFrame(final); });
}

void ActionSheet::buttonPressed(int index) {
  if (auto d = delegate.lock()) d->actionSheet(*this, index);
  dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
  if (!isVisible()) return;
  std::erase(shown(), this);
  if (auto d = delegate.lock()) d->willDismissWithButtonIndex(*this, index);
  const Rect down = frame().offsetBy(0, frame().size.height);
  close(animated, SlideDuration, [&] { setFrame(down); }, [this, index] {
    if (auto d = delegate.lock()) d->didDismissWithButtonIndex(*this, index);
  });
}

std::vector<ActionSheet*> ActionSheet::visibleSheets() { return shown(); }

}  // namespace zorva::ui
