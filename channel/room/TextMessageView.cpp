#include "channel/room/TextMessageView.h"

#include <fmt/format.h>

#include <algorithm>

#include "channel/room/RoomScreenPort.h"
#include "channel/room/SingleChannelView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "widgets/SmileIconViewController.h"
#include "widgets/SmileyUtil.h"
#include "widgets/ViewHelpers.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::channel {
namespace {

constexpr ui::Color kSpokenText = ui::Color::rgb255(0, 103, 22);
constexpr ui::Color kNameColor = ui::Color::rgb255(38, 38, 43);
constexpr ui::Color kTimeColor = ui::Color::rgb255(125, 125, 125);
constexpr ui::Color kNoticeColor = ui::Color::rgb255(181, 97, 7);
constexpr ui::Color kListColor = ui::Color::rgb255(238, 242, 243);
constexpr double kFlowerAnimation = 0.5;

// Whether the screen holding `view` is the top of its navigation stack. A screen outside any
// stack, or a view in no screen, has nothing over it.
bool onTopOfItsNavigation(const ui::View& view) {
  for (const ui::View* at = &view; at; at = at->superview()) {
    if (const auto* screen = at->viewController()) {
      const auto* nav = screen->navigationController();
      return !nav || nav->topViewController() == screen;
    }
  }
  return true;
}

double richTextHeight(const std::string& text) {
  return ui::ZRichEdit::rowSize(text, TextMessageCell::kFeature, static_cast<std::int32_t>(TextMessageCell::kTextWidth),
                                true)
      .height;
}

std::shared_ptr<ui::ZRichEdit> richText(const std::string& content, double x, double y) {
  auto edit = ui::ZRichEdit::initMinWidth(304, 304, TextMessageCell::kFeature);
  edit->setMTextColor(kSpokenText);
  edit->setBackgroundColor(ui::Color::clear());
  edit->setOrigin(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
  edit->setText(content);
  return edit;
}

}  // namespace

// ---- logo

ZorvaImageView::ZorvaImageView(ui::Rect frame, std::shared_ptr<LogoSource> port, const std::string& url)
    : ui::View(frame), port_(std::move(port)) {
  setBackgroundColor(ui::Color::clear());
  if (!url.empty()) setNewImageUrl(url);
}

void ZorvaImageView::setNewDefaultImage(const std::string& name) { defaultImageName = name; }

void ZorvaImageView::setdefaultToPindao() {
  if (defaultImageName.empty()) defaultImageName = kDefaultPicture;
}

void ZorvaImageView::showDefault() { imageView->setImage(ui::Image::named(defaultImageName)); }

// Shows the cached picture of the address. A picture of 2 x 2 points or less is refused here for
// the cached file too, not only right after its download: the download's check leaves the file in
// the cache, and showing it later would put the speck the check refused (a broken or placeholder
// logo) where the default picture stood the first time; the download is tried again instead.
bool ZorvaImageView::showFile(const std::string& url) {
  const auto file = port_ ? port_->logoFile(url) : std::nullopt;
  if (!file) return false;
  auto image = ui::Image::fromFile(*file);
  if (!image || image->size().width <= 2 || image->size().height <= 2) return false;
  imageView->setImage(std::move(image));
  return true;
}

void ZorvaImageView::setNewImageUrl(const std::string& url) {
  setdefaultToPindao();
  if (!imageView) {
    imageView = std::make_shared<ui::ImageView>(bounds());
    addSubview(imageView);
  }
  if (url == myUrl && imageView->image()) return;
  myUrl = url;
  if (url.size() < 2) {
    showDefault();
    return;
  }
  if (showFile(url)) return;
  showDefault();
  if (!port_) return;
  std::weak_ptr<ui::View> weak = sharedFromThis();
  port_->fetchLogo(url, [weak, url](bool ok) {
    if (auto self = std::static_pointer_cast<ZorvaImageView>(weak.lock())) self->logoFetched(url, ok);
  });
}

void ZorvaImageView::logoFetched(const std::string& url, bool ok) {
  if (!ok || url != myUrl) return;
  if (!showFile(url)) showDefault();
}

OneLineView::OneLineView(ui::Rect frame, ui::Color color) : ui::View(frame), myColor(color) {}

void OneLineView::drawContent(ui::Canvas& canvas) const { canvas.fillRect(bounds(), myColor); }

// ---- spoken line

double TextMessageCell::lineHeight() {
  static const double height = ui::TextMetrics::shared().size("鼎gq", ui::Font::system(12)).height;
  return height;
}

double TextMessageCell::heightOfContentStr(const std::string& text) {
  return lineHeight() + richTextHeight(text) + 15;
}

double TextMessageCell::heightOfContentStrWithOutNameAndTime(const std::string& text) {
  return richTextHeight(text) + 10;
}

TextMessageCell::TextMessageCell(ui::Rect frame, const TextInPubType& data) : ui::View(frame), myData(data) {
  setBackgroundColor(ui::Color::clear());
  refreshView();
}

void TextMessageCell::refreshView() {
  ui::removeAllSubViews(*this);
  const auto font = ui::Font::system(12);
  const auto& metrics = ui::TextMetrics::shared();
  const double line = lineHeight();
  const double timeWidth = metrics.width(myData.timeStr, font);
  // The name as the line carries it: nothing while it is not known.
  const std::string name = myData.name.value_or("");
  const double nameWidth = std::min(metrics.width(name, font), 309 - timeWidth - 8);
  nameLabel = std::make_shared<ui::Label>(ui::Rect::make(8, 10, nameWidth, line));
  nameLabel->setFont(font);
  nameLabel->setTextColor(kNameColor);
  nameLabel->setBackgroundColor(ui::Color::clear());
  nameLabel->setText(name);
  addSubview(nameLabel);
  timeLabel = std::make_shared<ui::Label>(ui::Rect::make(8 + nameWidth + 3, 10, timeWidth, line));
  timeLabel->setFont(font);
  timeLabel->setTextColor(kTimeColor);
  timeLabel->setBackgroundColor(ui::Color::clear());
  timeLabel->setText(myData.timeStr);
  addSubview(timeLabel);
  textView = richText(myData.content, 8, line + 15);
  addSubview(textView);
}

// ---- input bar

InputChannelMessageView::InputChannelMessageView(ui::Rect frame, std::weak_ptr<SingleChannelView> room)
    : ui::View(frame), roomView_(std::move(room)) {
  setBackgroundColor(ui::Color::rgb255(246, 247, 249));
  contentView = std::make_shared<ui::View>(bounds());
  addSubview(contentView);
  buttonChangeSmileAndKeyboard = std::make_shared<ui::Button>(ui::Rect::make(4, 5, 30, 30));
  buttonChangeSmileAndKeyboard->setImage(ui::Image::named("icon_conv_smiley.png"), ui::ControlState::Normal);
  buttonChangeSmileAndKeyboard->addAction([this](ui::Control&) { clickSmileButton(); }, ui::ControlEvent::TouchUpInside);
  contentView->addSubview(buttonChangeSmileAndKeyboard);
  roundBgView = std::make_shared<ui::ImageView>(ui::Rect::make(38, 5, 216, 30));
  roundBgView->setImage(ui::Image::named("bg_channel_searchBar.png")->stretchable(22, 0));
  contentView->addSubview(roundBgView);
  // The field covers its background: typed text starts as far into the round field as the chat's
  // text starts into its field (a text view's inset), not after a gap.
  constexpr double kFieldInset = ui::TextView::TextInset - ui::TextField::TextInset;
  myTextField = std::make_shared<ui::TextField>(roundBgView->frame().insetBy(kFieldInset, 0));
  myTextField->setFont(ui::Font::system(15));
  myTextField->returnKeyType = ui::ReturnKeyType::Send;
  myTextField->addAction([this](ui::Control&) { valueChanged(); }, ui::ControlEvent::EditingChanged);
  contentView->addSubview(myTextField);
  sendButton = std::make_shared<ui::Button>(ui::Rect::make(260, 5, 56, 30));
  sendButton->setTitle("发送", ui::ControlState::Normal);
  sendButton->titleLabel().setFont(ui::Font::system(15));
  sendButton->addAction([this](ui::Control&) { clickSend(); }, ui::ControlEvent::TouchUpInside);
  contentView->addSubview(sendButton);
  guestBgButton = std::make_shared<ui::Button>(bounds());
  guestBgButton->addAction([this](ui::Control&) { guestClickButton(); }, ui::ControlEvent::TouchUpInside);
  addSubview(guestBgButton);
  flowerView = std::make_shared<FlowerView>(ui::Rect::make(258, 0, 62, 40));
  insertSubviewBelowSubview(flowerView, guestBgButton.get());
  loginSuccessOrNot();
  refreshFlower();
  valueChanged();
}

std::shared_ptr<RoomController> InputChannelMessageView::room() const {
  const auto view = roomView_.lock();
  return view ? view->parentController() : nullptr;
}

bool InputChannelMessageView::guest() const {
  const auto r = room();
  return r && r->port().isGuestLogin();
}

void InputChannelMessageView::loginSuccessOrNot() {
  const bool isGuest = guest();
  guestBgButton->setUserInteractionEnabled(isGuest);
  // A guest cannot write: the field under the guest button takes neither touches nor the focus.
  myTextField->setUserInteractionEnabled(!isGuest);
  if (isGuest && myTextField->isFirstResponder()) myTextField->resignFirstResponder();
  myTextField->setPlaceholder(isGuest ? "登录后可以发言" : "");
}

void InputChannelMessageView::refreshFlower() {
  const auto r = room();
  const auto view = roomView_.lock();
  if (!r || !view) {
    flowerView->setHidden(true);
    sendButton->setHidden(false);
    return;
  }
  auto& flowers = r->flowerModel();
  flowerView->setRoom(r->flowerModelPtr(), std::static_pointer_cast<FlowerRoomPort>(view));
  if (guest()) {
    flowers.setUser_current_count(1, false);
    flowerView->setHidden(false);
    flowerView->refreshView();
    flowerView->setUserInteractionEnabled(false);
    sendButton->setHidden(true);
    return;
  }
  const auto sub = r->port().subchannel(r->channel().currentSid());
  const auto& queue = r->maixuArray();
  const bool show = flowers.flowerFunctionEnable == ChannelFlowerModel::kFlowersOn && sub && sub->style == 2 &&
                    !queue.empty() && queue[0].member && queue[0].member->uid != r->port().myUid();
  flowerView->setHidden(!show);
  flowerView->setUserInteractionEnabled(show);
  sendButton->setHidden(show);
  if (show) flowerView->refreshView();
}

bool InputChannelMessageView::pickerShown() const { return mSmileIconView && myTextField->inputView == mSmileIconView; }

void InputChannelMessageView::clickSmileButton() {
  if (!mSmileIconView) {
    mSmileIconView = ui::SmileIconViewController::create();
    std::weak_ptr<ui::View> weak = sharedFromThis();
    mSmileIconView->setTarget([weak](const std::string& smiley) {
      if (auto bar = std::static_pointer_cast<InputChannelMessageView>(weak.lock())) bar->keyboardInputSmile(smiley);
    });
  }
  if (!pickerShown()) {
    myTextField->inputView = mSmileIconView;
    buttonChangeSmileAndKeyboard->setImage(ui::Image::named("icon_conv_keybroad.png"), ui::ControlState::Normal);
  } else {
    myTextField->inputView = nullptr;
    buttonChangeSmileAndKeyboard->setImage(ui::Image::named("icon_conv_smiley.png"), ui::ControlState::Normal);
  }
  if (myTextField->isFirstResponder()) {
    myTextField->reloadInputViews();
  } else {
    myTextField->becomeFirstResponder();
  }
}

void InputChannelMessageView::keyboardInputSmile(const std::string& smiley) {
  myTextField->setText(myTextField->text() + smiley);
  valueChanged();
  if (pickerShown()) clickSmileButton();
}

void InputChannelMessageView::valueChanged() {
  const bool hasText = !myTextField->text().empty();
  sendButton->setBackgroundImage(
      ui::Image::named(hasText ? "btn_common_green32.png" : "btn_common_zhihui32.png")->stretchable(8, 0), ui::ControlState::Normal);
  sendButton->setTitleColor(hasText ? ui::Color::white() : ui::Color::rgb255(200, 200, 200), ui::ControlState::Normal);
}

void InputChannelMessageView::clickSend() {
  const auto text = myTextField->text();
  if (text.empty()) return;
  const auto converted = ui::SmileyUtil::convertSmiley(text);
  if (converted.empty()) return;
  const auto r = room();
  if (!r || !r->sendTextOfUser(converted)) return;
  myTextField->setText("");
  valueChanged();
  const auto sub = r->port().subchannel(r->channel().currentSid());
  if (const auto view = roomView_.lock()) {
    view->screens().textSentStatistic(r->channel().topSid(), sub ? sub->style + 1 : 0);
  }
}

void InputChannelMessageView::guestClickButton() {
  if (const auto view = roomView_.lock()) view->addGuestActionSheet();
}

// ---- the page

TextMessageView::TextMessageView(ui::Rect frame, std::weak_ptr<SingleChannelView> room)
    : ui::View(frame), roomView_(std::move(room)) {}

void TextMessageView::initSubViews() {
  ui::removeAllSubViews(*this);
  if (!myTableView) {
    myTableView = std::make_shared<ui::TableView>(ui::Rect::make(0, 5, bounds().size.width, bounds().size.height - 45));
    myTableView->separatorStyle = ui::SeparatorStyle::None;
    myTableView->setBackgroundColor(kListColor);
    myTableView->allowsSelection = false;
    auto self = std::static_pointer_cast<TextMessageView>(sharedFromThis());
    myTableView->setDataSource(self);
    myTableView->setDelegate(self);
  }
  addSubview(myTableView);
  if (!inputView) {
    inputView = std::make_shared<InputChannelMessageView>(ui::Rect::make(0, bounds().size.height - 40, 320, 40), roomView_);
    inputView->myTextField->setDelegate(std::static_pointer_cast<TextMessageView>(sharedFromThis()));
  }
  addSubview(inputView);
  resetFrame();
  copyFromControllerAndReload();
}

void TextMessageView::setNewFrame(ui::Rect frame) {
  // The unfolded queue panel leaves the list no height: what was said meanwhile, and the newest
  // line, are in view once it has room again.
  const bool wasShut = myTableView && myTableView->bounds().size.height <= 0;
  setFrame(frame);
  resetFrame();
  if (wasShut && myTableView->bounds().size.height > 0) copyFromControllerAndReload();
}

void TextMessageView::resetFrame() {
  const auto w = bounds().size.width, h = bounds().size.height;
  if (myTableView) {
    const bool resting = myTableView->contentOffset().y >= myTableView->maximumContentOffset().y - 0.5;
    myTableView->setFrame(ui::Rect::make(0, 5, w, std::max(0.0, h - 45)));
    // Scrolled to the bottom while the page had no height (a room opened with the queue
    // unfolded), the list would stay past its end once the page grows: keep its last line in view.
    const ui::Point offset = myTableView->contentOffset();
    const double bottom = myTableView->maximumContentOffset().y;
    if (offset.y > bottom) myTableView->setContentOffset(ui::Point{offset.x, bottom});
    if (resting && !currAry_.empty()) restOnNewestLine();
  }
  if (inputView) inputView->setFrame(ui::Rect::make(0, h - 40, 320, 40));
  const auto view = roomView_.lock();
  if (view && view->keyboardShowedFlag) {
    if (!hideKeyboardButton) {
      hideKeyboardButton = std::make_shared<ui::Button>(ui::Rect{});
      hideKeyboardButton->addAction([this](ui::Control&) { clickHideKeyboardButton(); }, ui::ControlEvent::TouchUpInside);
    }
    hideKeyboardButton->setFrame(ui::Rect::make(0, 5, w, std::max(0.0, h - 45)));
    if (!hideKeyboardButton->superview()) addSubview(hideKeyboardButton);
    hideKeyboardButton->setHidden(false);
  } else if (hideKeyboardButton) {
    hideKeyboardButton->removeFromSuperview();
  }
  if (flowerViewInCenter) flowerViewInCenter->setFrame(ui::Rect::make((w - 70) / 2, (h - 70) / 2, 70, 70));
}

double TextMessageView::measure(TextInPubType& line) {
  if (line.allHeight > 1) return line.allHeight;
  line.allHeight = line.category == TextInPubType::kWarning ? TextMessageCell::heightOfContentStrWithOutNameAndTime(line.content)
                                                            : TextMessageCell::heightOfContentStr(line.content);
  return line.allHeight;
}

void TextMessageView::copyFromControllerAndReload() {
  const auto view = roomView_.lock();
  const auto room = view ? view->parentController() : nullptr;
  auto* lines = room ? room->textAryForPage() : nullptr;
  currAry_.clear();
  if (lines) {
    while (lines->size() > kMaxLines) lines->pop_front();
    for (auto& line : *lines) measure(line);  // kept in the controller's list: measured once
    currAry_.assign(lines->begin(), lines->end());
  }
  if (!myTableView) return;
  myTableView->reloadData();
  if (!currAry_.empty()) restOnNewestLine();
}

// The list keeps its place (0, 5, W, H - 45) and shows its newest line against the input bar.
void TextMessageView::restOnNewestLine() {
  myTableView->setFrame(ui::Rect::make(0, 5, bounds().size.width, std::max(0.0, bounds().size.height - 45)));
  myTableView->scrollToRowAtIndexPath({0, static_cast<int>(currAry_.size()) - 1}, ui::ScrollPosition::Bottom, false);
}

bool TextMessageView::isInTableViewBottom() const {
  if (currAry_.size() <= 1 || !myTableView) return true;
  const int last = static_cast<int>(currAry_.size()) - 1;
  for (const auto& path : myTableView->indexPathsForVisibleRows()) {
    if (path.row >= last - 2) return true;
  }
  return false;
}

void TextMessageView::addNewText(bool own) {
  const auto view = roomView_.lock();
  const auto room = view ? view->parentController() : nullptr;
  if (!room) return;
  const bool barInPlace = inputView && inputView->frame().origin.y >= bounds().size.height - 50;
  if (!barInPlace && !own) return;
  if (room->currentSubViewIndex != 0) return;
  // Another screen pushed over the room: a line of someone else waits (shown when the room comes
  // back). Another tab leaves the room on top of its stack, and its lines go on being loaded.
  if (!own && !onTopOfItsNavigation(*view)) return;
  if (!isInTableViewBottom()) return;
  copyFromControllerAndReload();
}

void TextMessageView::scrollViewDidEndDecelerating(ui::ScrollView&) {
  if (isInTableViewBottom()) copyFromControllerAndReload();
}

// The desktop's wheel, Page Down and End bring the list to rest without a glide: the lines held
// back while the user read above show as they do after a fling.
void TextMessageView::scrollViewDidScrollToBottomByWheel(ui::ScrollView&) {
  if (isInTableViewBottom()) copyFromControllerAndReload();
}

void TextMessageView::clickHideKeyboardButton() {
  if (inputView && inputView->myTextField->isFirstResponder()) inputView->myTextField->resignFirstResponder();
  if (hideKeyboardButton) hideKeyboardButton->removeFromSuperview();
}

bool TextMessageView::textFieldShouldReturn(ui::TextField&) {
  if (inputView) inputView->clickSend();
  return true;
}

void TextMessageView::showLargeFlowerInCenter() {
  if (flowerViewInCenter) {
    flowerViewInCenter->removeAllAnimations();
    flowerViewInCenter->removeFromSuperview();
    flowerViewInCenter.reset();
  }
  const auto w = bounds().size.width, h = bounds().size.height;
  flowerViewInCenter = std::make_shared<ui::ImageView>(ui::Image::named("icon_channel_bigrose.PNG"));
  flowerViewInCenter->setUserInteractionEnabled(false);
  flowerViewInCenter->setFrame(ui::Rect::make(w - 57, h - 33, 26, 26));
  addSubview(flowerViewInCenter);
  std::weak_ptr<ui::ImageView> flower = flowerViewInCenter;
  std::weak_ptr<ui::View> weak = sharedFromThis();
  ui::Application::shared().animator().animate(
      ui::AnimationOptions(kFlowerAnimation, 0, ui::AnimationCurve::EaseInOut, "showFlowerAnimation"),
      [&] { flowerViewInCenter->setFrame(ui::Rect::make((w - 70) / 2, (h - 70) / 2, 70, 70)); },
      [this, flower, weak](bool) {
        const auto alive = weak.lock();
        if (!alive || flower.lock() != flowerViewInCenter || !flowerViewInCenter) return;
        flowerViewInCenter->removeFromSuperview();
        flowerViewInCenter.reset();
        if (const auto view = roomView_.lock()) view->showBabyFlower();
      });
}

int TextMessageView::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(currAry_.size()); }

std::optional<double> TextMessageView::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath path) {
  const auto r = static_cast<std::size_t>(path.row);
  if (r >= currAry_.size()) return 0.0;
  return measure(currAry_[r]);
}

std::shared_ptr<ui::TableViewCell> TextMessageView::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  const auto r = static_cast<std::size_t>(path.row);
  TextInPubType line = r < currAry_.size() ? currAry_[r] : TextInPubType{};
  const double h = measure(line);
  const char* identifier = line.category == TextInPubType::kNotice    ? "textmessagecell_category"
                           : line.category == TextInPubType::kWarning ? "textmessagecell_category2"
                                                                      : "textmessagecell";
  auto cell = table.dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, identifier);
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
  }
  cell->setFrame(ui::Rect::make(0, 0, 320, h));
  cell->setBackgroundColor(ui::Color::clear());
  auto& content = cell->contentView();
  content.setBackgroundColor(ui::Color::clear());
  ui::removeAllSubViews(content);
  if (line.category == TextInPubType::kNotice) {
    auto icon = std::make_shared<ui::ImageView>(ui::Rect::make(8, (h - 17) / 2, 18, 17));
    icon->setImage(ui::Image::named("icon_channel_alert.png"));
    content.addSubview(icon);
    auto label = std::make_shared<ui::Label>(ui::Rect::make(34, 7, 278, h - 14));
    label->setNumberOfLines(100);
    label->setFont(ui::Font::system(16));
    label->setTextColor(kNoticeColor);
    label->setBackgroundColor(ui::Color::clear());
    label->setText(line.content);
    content.addSubview(label);
  } else if (line.category == TextInPubType::kWarning) {
    content.addSubview(richText(line.content, 8, 10));
  } else {
    content.addSubview(std::make_shared<TextMessageCell>(ui::Rect::make(0, 0, 320, h), line));
  }
  return cell;
}

}  // namespace zorva::channel
