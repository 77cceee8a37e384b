#include "im/chat/UIMsgCell.h"

#include <algorithm>
#include <cmath>

#include "foundation/files/FileOps.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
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
  portrait_->setImage(Image::named(kPlaceholderPortrait), ControlState::Normal);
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

// Black from alpha 0.1 at the centre through 0.3 at 40 % of the radius to 0.5 at its end, drawn
// as rings half a step wide.
void UIViewAsGradient::drawRect(Canvas& canvas, Rect /*rect*/) {
  Utils::consoleLog("UIViewAsGradient drawRect....");
  const double w = frame().size.width;
  const double h = frame().size.height;
  const double radius = std::sqrt(w * w + h * h) / 2;
  if (radius <= 0) return;
  constexpr int kRings = 24;
  const double step = radius / kRings;
  canvas.save();
  canvas.clip(Rect::make(0, 0, w, h));
  for (int i = 0; i < kRings; ++i) {
    const double at = (i + 0.5) / kRings;
    const double alpha = at < 0.4 ? 0.1 + 0.2 * at / 0.4 : 0.3 + 0.2 * (at - 0.4) / 0.6;
    const double r = at * radius;
    canvas.strokeEllipse(Rect::make(w / 2 - r, h / 2 - r, 2 * r, 2 * r), Color::rgb(0, 0, 0, alpha), step);
  }
  canvas.restore();
}

}  // namespace zorva::im
