#include "im/chat/UIMsgCell.h"

#include <algorithm>

#include "foundation/files/FileOps.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/DBUserIcon.h"
#include "widgets/SwitchViewPort.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::im {

using namespace ui;

namespace {

constexpr Color kSmallTextColor = Color::rgb(0.24, 0.24, 0.24, 1);

std::shared_ptr<Label> smallLabel() {
  auto label = std::make_shared<Label>(Rect{});
  label->setBackgroundColor(Color::clear());
  label->setFont(Font::system(12));
  label->setNumberOfLines(1);
  label->setTextColor(kSmallTextColor);
  return label;
}

}  // namespace

std::shared_ptr<UIMsgCell> UIMsgCell::initWithMinWidth(std::int32_t minWidth, std::int32_t maxWidth) {
  return std::make_shared<UIMsgCell>(minWidth, maxWidth);
}

UIMsgCell::UIMsgCell(std::int32_t minWidth, std::int32_t maxWidth) : View(Rect{}) {
  setTag(kCellTag);
  setBackgroundColor(Color::clear());

  bubble_ = std::make_shared<ImageView>(Image::named("icon_conv_leftbubble.png")->stretchable(19, 28));
  bubble_->setTag(kBubbleTag);

  text_ = ZRichEdit::initMinWidth(minWidth, maxWidth, kFeatures);
  text_->setTag(kTextTag);
  text_->setFrame(Rect::make(0, 0, 100, 100));
  text_->setBackgroundColor(Color::clear());
  text_->setContentMode(ContentMode::Left);

  status_ = smallLabel();
  status_->setTag(kStatusTag);
  status_->setText("未发送");
  status_->sizeToFit();

  timeText_ = smallLabel();
  timeText_->setFrame(Rect::make(0, 0, 320, 20));
  timeText_->setTag(kTimeTag);
  timeText_->setTextAlignment(TextAlignment::Center);
  timeText_->setText("2010-06-09 10:23");

  unplayed_ = std::make_shared<ImageView>(Image::named("icon_conv_unread_audio.png"));
  unplayed_->setFrame(Rect::make(0, 0, 10, 10));
  unplayed_->setTag(kUnplayedTag);

  portrait_ = std::make_shared<Button>(Rect{}, ButtonType::RoundedRect);
  portrait_->setTag(kPortraitTag);
  portrait_->layer().cornerRadius = 4;
  portrait_->setContentMode(ContentMode::ScaleAspectFill);
  portrait_->setClipsToBounds(true);
  portrait_->setImage(Image::named("icon_conv_qun_face.png"), ControlState::Normal);
  portrait_->addAction([this](Control&) { clickPortrait(); }, ControlEvent::TouchUpInside);

  addSubview(bubble_);
  addSubview(text_);
  addSubview(status_);
  addSubview(timeText_);
  addSubview(unplayed_);
  addSubview(portrait_);
  setContentMode(ContentMode::ScaleToFill);
}

UIMsgCell::~UIMsgCell() { DBTUserUIRegistry::shared().removeDelegate(this); }

void UIMsgCell::clickPortrait() {
  const auto info = DBMyInfo::ShareDBCenter();
  if (info && info->uid() == mSenderUid) return;
  if (auto* facade = getStaticSwitchViewController()) facade->showFriendOrStrangerInfoViewByUid(mSenderUid);
}

void UIMsgCell::portraitFetched(DBTUser_UI& user) {
  if (!user.iconImage) return;
  if (auto image = DBUserIcon::portraitFromBytes(*user.iconImage)) portrait_->setImage(image, ControlState::Normal);
}

}  // namespace zorva::im
