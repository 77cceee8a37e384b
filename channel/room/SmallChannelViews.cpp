#include "channel/room/SmallChannelViews.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "foundation/device/InterfaceHelpers.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Style.h"
#include "service/contacts/MUser.h"

namespace zorva::channel {

ShowAlertView::ShowAlertView(ui::Rect frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clear());
  auto backing = std::make_shared<ui::View>(bounds());
  backing->setBackgroundColor(ui::Color::clear());
  addSubview(backing);
  contentView = std::make_shared<ui::View>(ui::Rect::make((frame.size.width - kBoxWidth) / 2,
                                                          (frame.size.height - kBoxHeight) / 2, kBoxWidth, kBoxHeight));
  contentView->setBackgroundColor(ui::style::color::overlay);
  contentView->layer().cornerRadius = 5;
  addSubview(contentView);
  indicatorView = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  indicatorView->setFrame(ui::Rect::make((kBoxWidth - 37) / 2, 18, 37, 37));
  indicatorView->startAnimating();
  contentView->addSubview(indicatorView);
  textLabel = std::make_shared<ui::Label>(ui::Rect::make(0, 62, kBoxWidth, 20));
  textLabel->setText("正在进入频道...");
  textLabel->setFont(ui::Font::system(14));
  textLabel->setTextColor(ui::Color::white());
  textLabel->setTextAlignment(ui::TextAlignment::Center);
  textLabel->setBackgroundColor(ui::Color::clear());
  contentView->addSubview(textLabel);
  cancelButton = std::make_shared<ui::Button>(ui::Rect::make(40, 94, 100, 30));
  cancelButton->setBackgroundImage(ui::Image::named("btn_channel_loading_cancel.png")->stretchable(10, 4), ui::ControlState::Normal);
  cancelButton->setTitle("取消", ui::ControlState::Normal);
  cancelButton->setTitleColor(ui::Color::white(), ui::ControlState::Normal);
  cancelButton->titleLabel().setFont(ui::Font::system(14));
  cancelButton->addAction([this](ui::Control&) { clickCancel(); }, ui::ControlEvent::TouchUpInside);
  contentView->addSubview(cancelButton);
}

void ShowAlertView::changeContentFrame(ui::Rect, double newY) {
  if (newY <= 0) return;
  auto box = contentView->frame();
  box.origin.y = newY;
  contentView->setFrame(box);
}

void ShowAlertView::clickCancel() {
  // Join answers and channel events that still come for this join are ignored from now on.
  MUser::sharedUser()->setAttr(true, "clickCancelJoinChannelButton");
  if (onCancel) onCancel();
}

ChannelTipsIconView::ChannelTipsIconView(ui::Rect frame) : ui::View(frame) {
  bgView = std::make_shared<ui::ImageView>(bounds());
  bgView->setImage(ui::Image::named("icon_tab_tips.png"));
  bgView->setHidden(true);
  addSubview(bgView);
  // The count in the middle of the circle, clear of its ring (set higher, a "1" lost its top in the
  // ring and read as "!").
  label = std::make_shared<ui::Label>(ui::Rect::make(0, 0, frame.size.width, frame.size.height));
  label->setBackgroundColor(ui::Color::clear());
  label->setTextColor(ui::Color::white());
  label->setFont(ui::Font::system(12));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setHidden(true);
  addSubview(label);
}

void ChannelTipsIconView::layoutSubviews() {
  const auto size = bounds().size;
  bgView->setFrame(ui::Rect::make(0, 0, size.width, size.height));
  label->setFrame(ui::Rect::make(0, 0, size.width, size.height));
}

void ChannelTipsIconView::setNewCount(std::int32_t count) {
  bgView->setHidden(count == 0);
  label->setHidden(count == 0);
  label->setText(count == 0 ? std::string() : fmt::format("{}", count));
}

CustomSearchBarView::CustomSearchBarView(ui::Rect frame) : ui::View(frame) {
  contentView = std::make_shared<ui::View>(bounds());
  addSubview(contentView);
  backgroundImageView = std::make_shared<ui::ImageView>(ui::Rect::make(6, 6, frame.size.width - 12, 30));
  backgroundImageView->setImage(ui::Image::named("bg_conmmon_seach_bg.png")->stretchable(25, 0));
  contentView->addSubview(backgroundImageView);
  textField = std::make_shared<ui::TextField>(ui::Rect::make(30, 6, frame.size.width - 100, 30));
  textField->setPlaceholder("输入频道号进入频道");
  textField->keyboardType = ui::KeyboardType::NumberPad;
  textField->addAction([this](ui::Control&) { valueChanged(); }, ui::ControlEvent::EditingChanged);
  contentView->addSubview(textField);
  buttonToEnter = std::make_shared<ui::Button>(ui::Rect::make(frame.size.width - 68, 8, 58, 26));
  buttonToEnter->setTitle(kEnterTitle, ui::ControlState::Normal);
  buttonToEnter->setTitleColor(ui::Color::white(), ui::ControlState::Normal);
  buttonToEnter->setBackgroundImage(ui::Image::named("btn_common_green32.png")->stretchable(8, 0), ui::ControlState::Normal);
  buttonToEnter->addAction([this](ui::Control&) {
    if (rightButtonClicked) {
      rightButtonClicked();
    } else {
      clickEnterButton();
    }
  }, ui::ControlEvent::TouchUpInside);
  buttonToEnter->setHidden(true);
  contentView->addSubview(buttonToEnter);
}

void CustomSearchBarView::refreshButton() {
  const bool empty = textField->text().empty();
  // The title follows the text alone: a number left in the field with the keys put away can still
  // be entered with the button.
  buttonToEnter->setTitle(empty ? kCancelTitle : kEnterTitle, ui::ControlState::Normal);
  buttonToEnter->setHidden(empty && !searching_);
}

void CustomSearchBarView::valueChanged() {
  refreshButton();
  if (textChanged) textChanged();
}

void CustomSearchBarView::setSearching(bool searching) {
  searching_ = searching;
  refreshButton();
}

void CustomSearchBarView::textFieldDidBeginEditing(ui::TextField&) {
  if (coverButtons) coverButtons(true);
}

void CustomSearchBarView::textFieldDidEndEditing(ui::TextField&) {
  if (coverButtons) coverButtons(false);
}

std::optional<std::int32_t> CustomSearchBarView::channelNumber(std::string_view text) {
  std::int64_t value = 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

void CustomSearchBarView::clickEnterButton() {
  // The way in that later joins and reports name: a number typed in.
  MUser::sharedUser()->setAttr(std::int32_t{9}, "macro_channelCategoryString");
  if (textField->isFirstResponder()) textField->resignFirstResponder();
  if (coverButtons) coverButtons(false);
  const auto text = textField->text();
  if (text.empty()) return;
  const auto sid = channelNumber(text);
  if (!sid) {
    if (numberRefused) numberRefused();
    return;
  }
  if (shouldJoinChannel && !shouldJoinChannel(*sid)) return;
  if (joinChannel) joinChannel(*sid);
}

void ChannelMessageViewController::loadView() {
  auto view = std::make_shared<ui::View>(ui::Application::shared().applicationFrame());
  view->setBackgroundColor(ui::style::color::page);
  auto back = std::make_shared<ui::Button>(ui::Rect::make(4, 7, 48, 30));
  back->setTitle("返回", ui::ControlState::Normal);
  back->setTitleColor(ui::style::color::brand, ui::ControlState::Normal);
  back->addAction([this](ui::Control&) { clickBack(); }, ui::ControlEvent::TouchUpInside);
  view->addSubview(back);
  setView(std::move(view));
}

void ChannelMessageViewController::clickBack() {
  // The no-animation setting of the account holds here as on every other back.
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(Utils::isAnimated(true));
}

}  // namespace zorva::channel
