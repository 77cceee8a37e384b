#include "widgets/BroadcastImgShow.h"

#include <string>

#include "store/DBCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SystemServices.h"
#include "widgets/AlertWindow.h"
#include "widgets/DBUserIcon.h"
#include "widgets/richtext/RichTextModel.h"

namespace zorva::ui {

namespace {

constexpr Rect kScreen = Rect::make(0, 0, ScreenWidth, ScreenHeight - StatusBarHeight);
constexpr Rect kBackFrame = Rect::make(10, 10, 60, 32);
constexpr Rect kSaveFrame = Rect::make(250, 10, 60, 32);
// The buttons' bar over the picture's area: the picture is fitted (and zoomed) below it, so that a
// tall picture never covers 返回 and 保存.
constexpr double kBarHeight = kBackFrame.origin.y + kBackFrame.size.height + 10;
constexpr Rect kPictureArea = Rect::make(0, kBarHeight, kScreen.size.width, kScreen.size.height - kBarHeight);
constexpr const char* kButtonImage = "bg_common_right_btn.png";
constexpr int kButtonCap = 12;
constexpr double kButtonFontSize = 14;
constexpr const char* kBackTitle = "返回";
constexpr const char* kSaveTitle = "保存";
constexpr const char* kSaved = "保存图片成功";
constexpr const char* kSaveFailed = "保存图片失败，";
constexpr const char* kAlbumNotWritable = "相册无法写入";

std::shared_ptr<Button> makeButton(Rect frame, const char* title) {
  auto button = std::make_shared<Button>(frame, ButtonType::Custom);
  if (const auto image = Image::named(kButtonImage)) button->setBackgroundImage(image->stretchable(kButtonCap, 0), ControlState::Normal);
  button->setTitle(std::string(title), ControlState::Normal);
  button->setTitleColor(Color::white(), ControlState::Normal);
  button->titleLabel().setFont(Font::boldSystem(kButtonFontSize));
  return button;
}

}  // namespace

BroadcastImgShow::BroadcastImgShow() : ViewController("BroadcastImgShow") {}

void BroadcastImgShow::loadView() {
  auto root = std::make_shared<View>(kScreen);
  root->setBackgroundColor(Color::black());
  scrollView_ = std::make_shared<ScrollView>(kPictureArea);
  scrollView_->maximumZoomScale = kMaximumZoom;
  scrollView_->setDelegate(std::shared_ptr<ScrollViewDelegate>(shared_from_this(), static_cast<ScrollViewDelegate*>(this)));
  imageView_ = std::make_shared<ImageView>(Rect::make(0, 0, kPictureArea.size.width, kPictureArea.size.height));
  imageView_->setContentMode(ContentMode::ScaleAspectFit);
  scrollView_->addSubview(imageView_);
  root->addSubview(scrollView_);
  std::weak_ptr<Object> weak = shared_from_this();
  back_ = makeButton(kBackFrame, kBackTitle);
  back_->addTarget(weak, [this](Control&) { onBack(); }, ControlEvent::TouchUpInside);
  save_ = makeButton(kSaveFrame, kSaveTitle);
  save_->addTarget(weak, [this](Control&) { onSaveImg(); }, ControlEvent::TouchUpInside);
  root->addSubview(back_);
  root->addSubview(save_);
  setView(root);
}

ImageView& BroadcastImgShow::mImgView() {
  view();
  return *imageView_;
}

ScrollView& BroadcastImgShow::scrollView() {
  view();
  return *scrollView_;
}

Button& BroadcastImgShow::backButton() {
  view();
  return *back_;
}

Button& BroadcastImgShow::saveButton() {
  view();
  return *save_;
}

View* BroadcastImgShow::viewForZoomingInScrollView(ScrollView& /*scrollView*/) { return imageView_.get(); }

void BroadcastImgShow::SetImg(const std::any& source, const std::any& image, const std::any& delegate) {
  ImageView& shown = mImgView();
  const auto* address = std::any_cast<std::string>(&source);
  const auto* picture = std::any_cast<std::shared_ptr<const Image>>(&image);
  if (address && !address->empty()) {
    const auto bytes = DBCenter::ShareDBCenter()->ReadDBImage(*address);
    shown.setImage(bytes ? DBUserIcon::portraitFromBytes(*bytes) : nullptr);
  } else if (picture && *picture) {
    const std::int32_t iw = truncatedPoints((*picture)->size().width);
    const std::int32_t ih = truncatedPoints((*picture)->size().height);
    const std::int32_t vw = truncatedPoints(shown.frame().size.width);
    const std::int32_t vh = truncatedPoints(shown.frame().size.height);
    shown.setContentMode(iw < vw / 2 && ih < vh / 2 ? ContentMode::Center : ContentMode::ScaleAspectFit);
    shown.setImage(*picture);
  }
  if (const auto* weak = std::any_cast<std::weak_ptr<BroadcastImgShowDelegate>>(&delegate))
    mDeleage = *weak;
  else
    mDeleage.reset();
}

void BroadcastImgShow::onBack() {
  if (auto delegate = mDeleage.lock()) delegate->BrdImgShowBack();
  if (auto* facade = getStaticSwitchViewController()) facade->popAndShowViewFromStack();
}

void BroadcastImgShow::onSaveImg() {
  const auto image = mImgView().image();
  const auto saved = image ? PhotoAlbum::save(image->bitmap()) : std::nullopt;
  this->image(image, saved ? std::nullopt : std::optional<std::string>(kAlbumNotWritable));
}

void BroadcastImgShow::image(const std::shared_ptr<const Image>& /*image*/, const std::optional<std::string>& error) {
  if (!error)
    AlertWindow::shareAlert()->showOK(std::string(kSaved));
  else
    AlertWindow::shareAlert()->showWarning(std::string(kSaveFailed) + *error);
}

void BroadcastImgShow::touchesBegan(const TouchSet& /*touches*/, const Event& /*event*/) {}

void BroadcastImgShow::touchesMoved(const TouchSet& /*touches*/, const Event& /*event*/) {}

void BroadcastImgShow::touchesEnded(const TouchSet& /*touches*/, const Event& /*event*/) {}

}  // namespace zorva::ui
