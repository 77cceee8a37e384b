#include "im/chat/ConversationImgPreview.h"

#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

namespace zorva::im {

using namespace ui;

namespace {
constexpr double kBarHeight = 56;
}

void ConversationImgPreview::SetImg(std::shared_ptr<const Image> image) {
  showImg_ = std::move(image);
  if (mImgView) mImgView->setImage(showImg_);
}

void ConversationImgPreview::SetOnUseTarger(UseAction action, std::string object) {
  target_ = std::move(action);
  object_ = std::move(object);
}

void ConversationImgPreview::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 460));
  root->setBackgroundColor(style::color::night);
  scroll_ = std::make_shared<ScrollView>(Rect::make(0, 0, 320, 460 - kBarHeight));
  scroll_->minimumZoomScale = 1;
  scroll_->maximumZoomScale = 3;
  mImgView = std::make_shared<ImageView>(scroll_->bounds());
  mImgView->setContentMode(ContentMode::ScaleAspectFit);
  scroll_->addSubview(mImgView);
  root->addSubview(scroll_);

  auto bar = std::make_shared<View>(Rect::make(0, 460 - kBarHeight, 320, kBarHeight));
  bar->setBackgroundColor(style::color::overlay);
  const auto button = [&](Rect frame, const char* title, const char* normal, const char* down) {
    auto b = std::make_shared<Button>(frame);
    b->setTitle(std::string(title), ControlState::Normal);
    b->setTitleColor(style::color::textOnBrand, ControlState::Normal);
    b->setBackgroundImage(Image::named(normal)->stretchable(12, 0), ControlState::Normal);
    if (down) b->setBackgroundImage(Image::named(down)->stretchable(12, 0), ControlState::Highlighted);
    bar->addSubview(b);
    return b;
  };
  backBtn = button(Rect::make(12, 10, 100, 36), "返回", "btn_common_zhihui32.png", nullptr);
  backBtn->setTitleColor(style::color::text, ControlState::Normal);
  useBtn = button(Rect::make(208, 10, 100, 36), "使用", "btn_takepicture_use.png", nullptr);
  backBtn->addAction([this](Control&) { onBack(); }, ControlEvent::TouchUpInside);
  useBtn->addAction([this](Control&) { onUse(); }, ControlEvent::TouchUpInside);
  root->addSubview(bar);
  setView(root);
}

void ConversationImgPreview::viewDidLoad() {
  useBtn->setBackgroundImage(Image::named("btn_takepicture_use_down.png")->stretchable(12, 0), ControlState::Highlighted);
  scroll_->setDelegate(std::static_pointer_cast<ConversationImgPreview>(shared_from_this()));
  mImgView->setImage(showImg_);
}

View* ConversationImgPreview::viewForZoomingInScrollView(ScrollView&) { return mImgView.get(); }

void ConversationImgPreview::onUse() {
  if (target_ && object_) {
    RunLoop::current().performAfter(Duration::zero(), [action = target_, object = *object_] { action(object); });
  }
  if (auto* facade = getStaticSwitchViewController()) facade->popAndShowViewFromStack();
}

void ConversationImgPreview::onBack() {
  if (auto* facade = getStaticSwitchViewController()) facade->popAndShowViewFromStack();
}

}  // namespace zorva::im
