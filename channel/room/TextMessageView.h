#pragma once
// The room's public text page: the newest lines of the current sub-channel (at most 30 at all
// times) above the 40-point input bar with its smiley picker, send button and give-flower button;
// the row of a spoken line; the channel logo view that loads a logo through the transfer manager
// (files named by a digest of the address) and shows a default picture until then; a view that
// fills itself with one colour.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/channel/TextInPubType.h"
#include "channel/room/FlowerView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace zorva::ui {
class SmileIconViewController;
class ZRichEdit;
}  // namespace zorva::ui

namespace zorva::channel {

class RoomController;
class LogoSource;
class SingleChannelView;

class ZorvaImageView : public ui::View {
  ZORVA_UI_CLASS(ZorvaImageView, ui::View)
 public:
  static constexpr const char* kDefaultPicture = "icon_channel_pindao_default.png";
  ZorvaImageView(ui::Rect frame, std::shared_ptr<LogoSource> port, const std::string& url = {});
  // Where later addresses are looked up and fetched (none: only the default picture shows).
  void setLogoSource(std::shared_ptr<LogoSource> port) { port_ = std::move(port); }
  void setNewImageUrl(const std::string& url);
  void setNewDefaultImage(const std::string& name);
  void setdefaultToPindao();
  // The answer of a fetch: only a success for the address shown counts.
  void logoFetched(const std::string& url, bool ok);

  std::string myUrl;
  std::shared_ptr<ui::ImageView> imageView;
  std::string defaultImageName;

 private:
  void showDefault();
  bool showFile(const std::string& url);
  std::shared_ptr<LogoSource> port_;
};

class OneLineView : public ui::View {
  ZORVA_UI_CLASS(OneLineView, ui::View)
 public:
  OneLineView(ui::Rect frame, ui::Color color);
  void drawContent(ui::Canvas& canvas) const override;
  ui::Color myColor;
};

// One spoken line: name and time on top, the text with its smileys below.
class TextMessageCell : public ui::View {
  ZORVA_UI_CLASS(TextMessageCell, ui::View)
 public:
  static constexpr double kTextWidth = 304;
  static constexpr std::int32_t kFeature = 5;  // smileys and picture tags
  TextMessageCell(ui::Rect frame, const TextInPubType& data);
  void refreshView();
  // The row height of a spoken line and of a warning.
  static double heightOfContentStr(const std::string& text);
  static double heightOfContentStrWithOutNameAndTime(const std::string& text);
  // The height of the sample "鼎gq" in the 12-point font.
  static double lineHeight();

  TextInPubType myData;
  std::shared_ptr<ui::Label> nameLabel, timeLabel;
  std::shared_ptr<ui::ZRichEdit> textView;
};

class InputChannelMessageView : public ui::View {
  ZORVA_UI_CLASS(InputChannelMessageView, ui::View)
 public:
  static constexpr double kHeight = 40;
  InputChannelMessageView(ui::Rect frame, std::weak_ptr<SingleChannelView> room);
  void refreshFlower();
  void loginSuccessOrNot();
  void clickSmileButton();
  void keyboardInputSmile(const std::string& smiley);
  void clickSend();
  void valueChanged();
  void guestClickButton();
  bool pickerShown() const;

  std::shared_ptr<ui::View> contentView;
  std::shared_ptr<ui::ImageView> roundBgView;
  std::shared_ptr<ui::TextField> myTextField;
  std::shared_ptr<ui::Button> buttonChangeSmileAndKeyboard, sendButton, guestBgButton;
  std::shared_ptr<FlowerView> flowerView;
  std::shared_ptr<ui::SmileIconViewController> mSmileIconView;

 private:
  bool guest() const;
  std::shared_ptr<RoomController> room() const;
  std::weak_ptr<SingleChannelView> roomView_;
};

class TextMessageView : public ui::View,
                        public ui::TableViewDataSource,
                        public ui::TableViewDelegate,
                        public ui::TextFieldDelegate {
  ZORVA_UI_CLASS(TextMessageView, ui::View)
 public:
  static constexpr std::size_t kMaxLines = 30;
  TextMessageView(ui::Rect frame, std::weak_ptr<SingleChannelView> room);

  void initSubViews();
  void setNewFrame(ui::Rect frame);
  void resetFrame();
  void addNewText(bool own);
  void copyFromControllerAndReload();
  bool isInTableViewBottom() const;
  void clickHideKeyboardButton();
  void showLargeFlowerInCenter();
  const std::vector<TextInPubType>& currAry() const { return currAry_; }

  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
  void scrollViewDidScrollToBottomByWheel(ui::ScrollView& scrollView) override;
  bool textFieldShouldReturn(ui::TextField& field) override;

  std::shared_ptr<ui::TableView> myTableView;
  std::shared_ptr<InputChannelMessageView> inputView;
  std::shared_ptr<ui::Button> hideKeyboardButton;
  std::shared_ptr<ui::ImageView> flowerViewInCenter;

 private:
  static double measure(TextInPubType& line);
  // Puts the list at its newest line.
  void restOnNewestLine();
  std::weak_ptr<SingleChannelView> roomView_;
  std::vector<TextInPubType> currAry_;
};

}  // namespace zorva::channel
