#pragma once
// Small views of the channel tab: the box that says a channel is being joined (a spinner and a
// cancel button), a count badge, the field in which the user types a channel number, and an empty
// screen with a back action.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace zorva::channel {

class ShowAlertView : public ui::View {
  ZORVA_UI_CLASS(ShowAlertView, ui::View)
 public:
  static constexpr double kBoxWidth = 180, kBoxHeight = 140;
  explicit ShowAlertView(ui::Rect frame);
  // Moves the box to the given top when it is above 0 (the rectangle is not used).
  void changeContentFrame(ui::Rect rect, double newY);
  void clickCancel();
  // The channel tab's cancel of the join in progress (after the cancel mark is set).
  std::function<void()> onCancel;

  std::shared_ptr<ui::View> contentView;
  std::shared_ptr<ui::ActivityIndicatorView> indicatorView;
  std::shared_ptr<ui::Label> textLabel;
  std::shared_ptr<ui::Button> cancelButton;
};

class ChannelTipsIconView : public ui::View {
  ZORVA_UI_CLASS(ChannelTipsIconView, ui::View)
 public:
  explicit ChannelTipsIconView(ui::Rect frame);
  void setNewCount(std::int32_t count);
  // Badge and label follow the view's size (it widens for longer counts).
  void layoutSubviews() override;
  std::shared_ptr<ui::ImageView> bgView;
  std::shared_ptr<ui::Label> label;
};

class CustomSearchBarView : public ui::View, public ui::TextFieldDelegate {
  ZORVA_UI_CLASS(CustomSearchBarView, ui::View)
 public:
  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kEnterTitle = "进入";
  explicit CustomSearchBarView(ui::Rect frame);
  // The right button: shown while the field holds text, and also while a search is on; it reads
  // "进入" while the field holds text and "取消" without text.
  void valueChanged();
  void setSearching(bool searching);
  bool searching() const { return searching_; }
  void clickEnterButton();
  void textFieldDidBeginEditing(ui::TextField& field) override;
  void textFieldDidEndEditing(ui::TextField& field) override;
  // The channel number of a typed text: its leading digits, 0 when there are none; nothing when
  // they go past the largest channel number (no channel has such a number: read as the largest, it
  // would join another channel). The one rule for a typed number: the channel search reads its
  // field by it too.
  static std::optional<std::int32_t> channelNumber(std::string_view text);

  // The channel tab: whether a channel may be joined, and the join; a typed number no channel can
  // have, refused (the person is told); the covering buttons of the category grid shown or hidden
  // while the field is edited.
  std::function<bool(std::int32_t)> shouldJoinChannel;
  std::function<void(std::int32_t)> joinChannel;
  std::function<void()> numberRefused;
  std::function<void(bool shown)> coverButtons;
  // The screen that holds the bar: each change of the text, and the right button's tap (without
  // it the button enters the number).
  std::function<void()> textChanged;
  std::function<void()> rightButtonClicked;

  std::shared_ptr<ui::View> contentView;
  std::shared_ptr<ui::ImageView> backgroundImageView;
  std::shared_ptr<ui::TextField> textField;
  std::shared_ptr<ui::Button> buttonToEnter;

 private:
  void refreshButton();
  bool searching_ = false;
};

class ChannelMessageViewController : public ui::ViewController {
  ZORVA_UI_CLASS(ChannelMessageViewController, ui::ViewController)
 public:
  void loadView() override;
  void clickBack();
};

}  // namespace zorva::channel
