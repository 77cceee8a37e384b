#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/Style.h"

namespace zorva::ui {

namespace {
constexpr double AlertMargin = 12;
constexpr double TopMargin = 16;
constexpr double AlertButtonHeight = 43;
constexpr double ButtonGap = 8;
constexpr double FadeDuration = 0.2;
constexpr Font AlertTitleFont = Font::boldSystem(18);
constexpr Font MessageFont = Font::system(16);
// Opaque: the screen below never shows through the alert's text.
constexpr Color BoxColor = style::color::surface;

std::vector<AlertView*>& shownAlerts() {
  static std::vector<AlertView*> list;
  return list;
}

std::shared_ptr<Label> makeLabel(Font font) {
  auto label = std::make_shared<Label>();
  label->setFont(font);
  label->setTextColor(style::color::text);
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(TextAlignment::Center);
  label->setNumberOfLines(0);
  label->setLineBreakMode(LineBreak::WordWrap);
  return label;
}
}  // namespace

AlertView::AlertView() : titleLabel_(makeLabel(AlertTitleFont)), bodyLabel_(makeLabel(MessageFont)) {
  setBackgroundColor(Color::clear());
  addSubview(titleLabel_);
  addSubview(bodyLabel_);
  layer().cornerRadius = style::radius::large;
}

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> alertDelegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : AlertView() {
  delegate = std::move(alertDelegate);
  setTitle(std::move(title));
  setMessage(std::move(message));
  if (cancelButtonTitle) cancelIndex_ = addButtonWithTitle(std::move(*cancelButtonTitle));
  for (auto& other : otherButtonTitles) addButtonWithTitle(std::move(other));
}

AlertView::~AlertView() { std::erase(shownAlerts(), this); }

void AlertView::setTitle(std::string title) {
  title_ = std::move(title);
  titleLabel_->setText(title_);
  setNeedsLayout();
}

void AlertView::setMessage(std::string message) {
  message_ = std::move(message);
  bodyLabel_->setText(message_);
  setNeedsLayout();
}

int AlertView::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelIndex_) return i;
  }
  return -1;
}

void AlertView::layoutSubviews() {
  const auto& buttons_ = buttons();
  for (const auto& button : buttons_) {
    button->setBackgroundColor(style::color::brandTint);
    button->setTitleColor(style::color::brand, ControlState::Normal);
    button->layer().cornerRadius = style::radius::medium;
    button->layer().borderWidth = 0;
  }
  const auto& metrics = TextMetrics::shared();
  const double inner = Width - 2 * AlertMargin;
  double y = TopMargin;
  const auto place = [&](Label& label, Font font) {
    if (label.text().empty()) {
      label.setFrame(Rect::make(AlertMargin, y, inner, 0));
      return;
    }
    const double h = metrics.size(label.text(), font, Size{inner, 1e6}, LineBreak::WordWrap).height;
    label.setFrame(Rect::make(AlertMargin, y, inner, h));
    y += h + ButtonGap;
  };
  place(*titleLabel_, AlertTitleFont);
  place(*bodyLabel_, MessageFont);
  y += ButtonGap;
  // Two buttons sit side by side (cancel on the left); otherwise they stack, cancel at the bottom.
  if (buttons_.size() == 2) {
    const double w = (inner - ButtonGap) / 2;
    const std::size_t left = cancelIndex_ == 1 ? 1 : 0;
    buttons_[left]->setFrame(Rect::make(AlertMargin, y, w, AlertButtonHeight));
    buttons_[1 - left]->setFrame(Rect::make(AlertMargin + w + ButtonGap, y, w, AlertButtonHeight));
    y += AlertButtonHeight + ButtonGap;
  } else {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      if (static_cast<int>(i) == cancelIndex_) continue;
      buttons_[i]->setFrame(Rect::make(AlertMargin, y, inner, AlertButtonHeight));
      y += AlertButtonHeight + ButtonGap;
    }
    if (cancelIndex_ >= 0 && static_cast<std::size_t>(cancelIndex_) < buttons_.size()) {
      buttons_[static_cast<std::size_t>(cancelIndex_)]->setFrame(Rect::make(AlertMargin, y, inner, AlertButtonHeight));
      y += AlertButtonHeight + ButtonGap;
    }
  }
  const double height = y + AlertMargin - ButtonGap;
  if (bounds().size.height != height || bounds().size.width != Width) {
    const Rect screen = Rect::make(0, 0, ScreenWidth, ScreenHeight);
    setFrame(Rect::make((screen.size.width - Width) / 2, std::round((screen.size.height - height) / 2), Width, height));
  }
}

void AlertView::drawContent(Canvas& canvas) const { canvas.fillRoundedRect(bounds(), layer().cornerRadius, BoxColor); }

void AlertView::show() {
  if (isVisible()) return;
  present();
  shownAlerts().push_back(this);
}

void AlertView::buttonPressed(int index) {
  if (auto d = delegate.lock()) d->clickedButtonAtIndex(*this, index);
  dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
  if (!isVisible()) return;
  std::erase(shownAlerts(), this);
  if (auto d = delegate.lock()) d->willDismissWithButtonIndex(*this, index);
  close(animated, FadeDuration, {}, [this, index] {
    if (auto d = delegate.lock()) d->didDismissWithButtonIndex(*this, index);
  });
}

std::vector<AlertView*> AlertView::visibleAlerts() { return shownAlerts(); }

}  // namespace zorva::ui
