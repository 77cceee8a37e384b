#include "widgets/SmileIconView.h"

#include <algorithm>

#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextView.h"
#include "widgets/SmileyUtil.h"

namespace zorva::ui {

namespace {
constexpr double PictureSide = 26;
constexpr double HitSide = 30;
constexpr double CellX = 32;
constexpr double CellY = 40;
constexpr double Top = 12;
// The bubble: its size, and how far it may go right on a 320-point-wide screen.
constexpr double BubbleWidth = 63;
constexpr double BubbleHeight = 72;
constexpr double BubbleMaxX = 257;
constexpr double PictureInset = 11;
}  // namespace

// --- bubble ---

SmileShow::SmileShow() : View(Rect::make(0, 0, 320, 0)) { initSmileShow(); }

void SmileShow::initSmileShow() {
  if (mImgBk_) return;
  setBackgroundColor(Color::clear());
  auto background = Image::named("icon_conv_biaoqingbg.png");
  mImgBk_ = std::make_shared<ImageView>(
      Rect::make(0, 0, background ? background->size().width : 0, background ? background->size().height : 0));
  mImgBk_->setImage(background);
  mImgBk_->setBackgroundColor(Color::clear());
  mImg_ = std::make_shared<ImageView>(Rect::make(0, 0, PictureSide, PictureSide));
  mImg_->setBackgroundColor(Color::clear());
  addSubview(mImgBk_);
  addSubview(mImg_);
  setHidden(true);
}

void SmileShow::show(bool shown) {
  if (auto text = mSuper_.lock()) {
    text->inputAccessoryView = shown ? sharedFromThis() : nullptr;
    text->reloadInputViews();
  }
  setHidden(!shown);
}

void SmileShow::showImg(std::shared_ptr<const Image> image, Rect touched) {
  const double x = std::clamp(touched.origin.x + 21 - 31, 0.0, BubbleMaxX);
  const double y = touched.origin.y - BubbleHeight;
  mImgBk_->setFrame(Rect::make(x, y, BubbleWidth, BubbleHeight));
  mImg_->setFrame(Rect::make(x + PictureInset, y + PictureInset, PictureSide, PictureSide));
  show(true);
  mImg_->setImage(std::move(image));
}

void SmileShow::setSuper(std::shared_ptr<TextView> textView) {
  if (auto old = mSuper_.lock(); old && old != textView) {
    old->inputAccessoryView = nullptr;
    old->reloadInputViews();
  }
  mSuper_ = textView;
  if (textView) {
    textView->inputAccessoryView = sharedFromThis();
    textView->reloadInputViews();
  }
}

// --- picker ---

std::shared_ptr<SmileIconView> SmileIconView::create(Rect frame, InputSmileCallBackDelegate* delegate) {
  auto picker = std::make_shared<SmileIconView>(frame, delegate);
  picker->build();
  return picker;
}

SmileIconView::SmileIconView(Rect frame, InputSmileCallBackDelegate* delegate)
    : ScrollView(frame), smileNameAry_(getAllSmileName()), myDelegate_(delegate) {}

std::vector<std::string> SmileIconView::getAllSmileName() { return SmileyUtil::displayTexts(); }

void SmileIconView::report(int index) {
  if (myDelegate_ && index >= 0 && static_cast<std::size_t>(index) < smileNameAry_.size())
    myDelegate_->keyboardInputSmile(smileNameAry_[static_cast<std::size_t>(index)]);
}

void SmileIconView::build() {
  mShow_ = std::make_shared<SmileShow>();
  bgView_ = std::make_shared<ImageView>(Rect::make(0, 0, frame().size.width, frame().size.height));
  bgView_->setImage(Image::named("bg_channel_biaoqing_bg.png"));
  addSubview(bgView_);
  for (int i = 0; i < SmileyUtil::Count; ++i) {
    auto icon = std::make_shared<ImageView>(iconRect(i));
    icon->setBackgroundColor(Color::clear());
    icon->setImage(Image::named(SmileyUtil::pictureName(i)));
    addSubview(icon);
  }
  setBackgroundColor(style::color::page);
  setUserInteractionEnabled(true);
}

Rect SmileIconView::iconRect(int i) {
  return Rect::make((i % Columns) * CellX, (i / Columns) * CellY + Top, PictureSide, PictureSide);
}

int SmileIconView::GetImgID(Point point, Rect* rect) const {
  for (int i = 0; i < SmileyUtil::Count; ++i) {
    const Rect picture = iconRect(i);
    const Rect hit = Rect::make(picture.origin.x, picture.origin.y, HitSide, HitSide);
    if (point.x >= hit.minX() && point.x < hit.maxX() && point.y >= hit.minY() && point.y < hit.maxY()) {
      if (rect) *rect = hit;
      return i;
    }
  }
  return NoSmiley;
}

void SmileIconView::btnDown(int index, Rect frame) {
  if (index < 0 || index >= SmileyUtil::Count) return;
  // Subview 0 is the background; smiley i is subview i + 1.
  const auto& views = subviews();
  const auto* picture = static_cast<std::size_t>(index) + 1 < views.size()
                            ? dynamic_cast<const ImageView*>(views[static_cast<std::size_t>(index) + 1].get())
                            : nullptr;
  mShow_->showImg(picture ? picture->image() : nullptr, frame);
}

void SmileIconView::input(int tag) {
  hidTip();
  report(tag);
}

void SmileIconView::hidTip() { mShow_->show(false); }

void SmileIconView::touchesBegan(const TouchSet& touches, const Event& event) {
  ScrollView::touchesBegan(touches, event);
  if (touches.size() != 1) return;
  Rect hit;
  const int index = GetImgID(touches.front()->locationInView(this), &hit);
  if (index != NoSmiley) btnDown(index, hit);
}

void SmileIconView::touchesMoved(const TouchSet& touches, const Event& event) {
  ScrollView::touchesMoved(touches, event);
  if (touches.empty() || isDragging()) return;
  Rect hit;
  const int index = GetImgID(touches.front()->locationInView(this), &hit);
  if (index != NoSmiley) btnDown(index, hit);
}

void SmileIconView::touchesEnded(const TouchSet& touches, const Event& event) {
  ScrollView::touchesEnded(touches, event);
  hidTip();
  if (touches.empty()) return;
  const int index = GetImgID(touches.front()->locationInView(this), nullptr);
  if (index != NoSmiley) report(index);
}

}  // namespace zorva::ui
