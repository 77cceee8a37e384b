#include "platform/ui/SystemServices.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "platform/Files.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/BitmapOps.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

namespace zorva::ui {

namespace {
bool isPicture(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}
}  // namespace

// --- the album ---

std::filesystem::path PhotoAlbum::folder() {
  const auto dir = AppFolders::shared().documents() / "Photos";
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

std::optional<std::filesystem::path> PhotoAlbum::save(const Bitmap& bitmap) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  for (int n = 0; n < 1000; ++n) {
    std::string name = "IMG_";
    name += std::to_string(stamp);
    if (n > 0) name.append("_").append(std::to_string(n));
    name += ".png";
    const auto path = folder() / name;
    if (std::filesystem::exists(path)) continue;
    if (!bitmap.savePng(path)) return std::nullopt;
    return path;
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> PhotoAlbum::pictures() {
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder(), error)) {
    if (entry.is_regular_file(error) && isPicture(entry.path())) found.emplace_back(entry.last_write_time(error), entry.path());
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  std::vector<std::filesystem::path> out;
  for (auto& [time, path] : found) out.push_back(std::move(path));
  return out;
}

// --- the picker: a list of the album's pictures ---

class ImagePickerController::List : public TableViewDataSource, public TableViewDelegate {
 public:
  explicit List(ImagePickerController& picker) : picker_(picker) {}
  int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(picker_.choices_.size()); }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("file");
    if (!cell) cell = std::make_shared<TableViewCell>(CellStyle::Default, "file");
    const auto row = static_cast<std::size_t>(path.row);
    if (row >= picker_.choices_.size()) return cell;
    const auto& file = picker_.choices_[row];
    cell->textLabel()->setText(file.filename().string());
    cell->imageView()->setImage(picker_.thumbnail(file));
    cell->setNeedsLayout();  // the label moves over for the thumbnail
    return cell;
  }
  void didSelectRowAtIndexPath(TableView& table, IndexPath path) override {
    table.deselectRowAtIndexPath(path, false);
    const auto row = static_cast<std::size_t>(path.row);
    if (row < picker_.choices_.size()) picker_.pick(picker_.choices_[row]);
  }

 private:
  ImagePickerController& picker_;
};

ImagePickerController::ImagePickerController() = default;
ImagePickerController::~ImagePickerController() = default;

bool ImagePickerController::setSourceType(ImagePickerSourceType type) {
  if (!isSourceTypeAvailable(type)) return false;
  sourceType_ = type;
  return true;
}

void ImagePickerController::loadView() {
  constexpr double kBarHeight = 44;
  auto view = std::make_shared<View>(Rect::make(0, 0, ScreenWidth, ScreenHeight - StatusBarHeight));
  view->setBackgroundColor(Color::white());
  auto bar = std::make_shared<View>(Rect::make(0, 0, ScreenWidth, kBarHeight));
  bar->setBackgroundColor(style::color::brand);
  auto title = std::make_shared<Label>(Rect::make(80, 0, ScreenWidth - 160, kBarHeight));
  title->setText("相册");
  title->setFont(Font::boldSystem(style::fontSize::headline));
  title->setTextColor(style::color::textOnBrand);
  title->setTextAlignment(TextAlignment::Center);
  title->setBackgroundColor(Color::clear());
  bar->addSubview(title);
  auto cancelButton = std::make_shared<Button>(Rect::make(ScreenWidth - 64, 6, 58, 32));
  cancelButton->setTag(kCancelTag);
  cancelButton->setTitle("取消", ControlState::Normal);
  cancelButton->setTitleColor(style::color::textOnBrand, ControlState::Normal);
  cancelButton->addAction([this](Control&) { cancel(); }, ControlEvent::TouchUpInside);
  bar->addSubview(cancelButton);
  view->addSubview(bar);

  table_ = std::make_shared<TableView>(Rect::make(0, kBarHeight, ScreenWidth, view->bounds().size.height - kBarHeight));
  table_->setTag(kListTag);
  table_->setRowHeight(kThumbnailSide + 8);
  list_ = std::make_shared<List>(*this);
  table_->setDataSource(list_);
  table_->setDelegate(list_);
  view->addSubview(table_);

  auto empty = std::make_shared<Label>(Rect::make(20, kBarHeight + 40, ScreenWidth - 40, 120));
  empty->setTag(kEmptyTag);
  empty->setNumberOfLines(0);
  empty->setTextAlignment(TextAlignment::Center);
  empty->setTextColor(style::color::textSecondary);
  empty->setText("相册里还没有图片。\n把图片（png、jpg、gif）放进\n" + PhotoAlbum::folder().string() + "\n再来选择。");
  empty->setHidden(true);
  empty_ = empty;
  view->addSubview(empty);
  setView(view);
}

void ImagePickerController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  choices_ = PhotoAlbum::pictures();
  if (table_) table_->reloadData();
  if (empty_) empty_->setHidden(!choices_.empty());
}

void ImagePickerController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  becomeFirstResponder();
}

void ImagePickerController::viewWillDisappear(bool animated) {
  if (isFirstResponder()) resignFirstResponder();
  ViewController::viewWillDisappear(animated);
}

bool ImagePickerController::escapePressed() {
  if (clipping()) {
    pickAgain();
  } else {
    cancel();
  }
  return true;
}

std::shared_ptr<const Image> ImagePickerController::thumbnail(const std::filesystem::path& file) {
  if (auto known = thumbnails_.find(file); known != thumbnails_.end()) return known->second;
  std::shared_ptr<const Image> image;
  if (auto bitmap = Bitmap::load(file)) {
    if (auto small = resizeAspect(*bitmap, ImageOrientation::Up, Size{kThumbnailSide, kThumbnailSide},
                                  ContentMode::ScaleAspectFit))
    {
      // Centred in a square of the thumbnail's side, so that every row's name starts at one place
      // whatever the picture's proportions.
      const int side = static_cast<int>(kThumbnailSide);
      Bitmap square(side, side);
      const int left = (side - small->width()) / 2, top = (side - small->height()) / 2;
      for (int y = 0; y < small->height(); ++y) {
        for (int x = 0; x < small->width(); ++x) square.setPixel(left + x, top + y, small->pixel(x, y));
      }
      image = Image::fromBitmap(std::move(square), Size{kThumbnailSide, kThumbnailSide});
    }
  }
  thumbnails_[file] = image;
  return image;
}

bool ImagePickerController::pick(const std::filesystem::path& file) {
  auto image = Image::fromFile(file);
  if (!image || image->bitmap().empty()) return false;
  if (allowsEditing) {
    clipPicture_ = std::move(image);
    clipOffset_ = 0;
    setClipOffset((std::max(clipPicture_->bitmap().width(), clipPicture_->bitmap().height()) -
                   std::min(clipPicture_->bitmap().width(), clipPicture_->bitmap().height())) / 2);
    showClipPage();
    return true;
  }
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->didFinishPickingImage(*this, std::move(image));
  return true;
}

void ImagePickerController::cancel() {
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->imagePickerControllerDidCancel(*this);
}

Bitmap ImagePickerController::squareClip(const Bitmap& picture, int offset) {
  const int width = picture.width(), height = picture.height();
  const int side = std::min(width, height);
  const int at = std::clamp(offset, 0, std::max(width, height) - side);
  const Rect square = width >= height ? Rect::make(at, 0, side, side) : Rect::make(0, at, side, side);
  return crop(picture, square);
}

void ImagePickerController::setClipOffset(int offset) {
  if (!clipPicture_) return;
  const auto& pixels = clipPicture_->bitmap();
  const int room = std::max(pixels.width(), pixels.height()) - std::min(pixels.width(), pixels.height());
  clipOffset_ = std::clamp(offset, 0, room);
  layoutClipFrame();
}

void ImagePickerController::showClipPage() {
  if (!isViewLoaded()) return;
  constexpr double kBarHeight = 44;
  const auto bounds = view().bounds();
  if (!clipPage_) {
    clipPage_ = std::make_shared<View>(Rect::make(0, kBarHeight, bounds.size.width, bounds.size.height - kBarHeight));
    clipPage_->setTag(kClipPageTag);
    clipPage_->setBackgroundColor(Color::black());
    clipView_ = std::make_shared<ImageView>(Rect::make(0, 0, bounds.size.width, clipPage_->bounds().size.height - 56));
    clipView_->setContentMode(ContentMode::ScaleAspectFit);
    clipPage_->addSubview(clipView_);
    clipFrame_ = std::make_shared<View>(Rect::make(0, 0, 1, 1));
    clipFrame_->setTag(kClipFrameTag);
    clipFrame_->setBackgroundColor(Color::clear());
    clipFrame_->layer().borderWidth = 2;
    clipFrame_->layer().borderColor = Color::white();
    auto pan = std::make_shared<PanGestureRecognizer>();
    pan->addTarget({}, [this](GestureRecognizer& r) {
      auto& gesture = static_cast<PanGestureRecognizer&>(r);
      if (gesture.state() == GestureState::Began) panStartOffset_ = clipOffset_;
      if (!clipPicture_ || !clipView_ || (gesture.state() != GestureState::Began && gesture.state() != GestureState::Changed))
        return;
      // The finger's points, in the picture's pixels along its long side.
      const auto& pixels = clipPicture_->bitmap();
      const auto shown = aspectSize(Size{static_cast<double>(pixels.width()), static_cast<double>(pixels.height())},
                                    clipView_->bounds().size, ContentMode::ScaleAspectFit);
      if (!shown || shown->width <= 0) return;
      const double scale = pixels.width() / shown->width;
      const auto moved = gesture.translationInView(clipPage_.get());
      const double along = pixels.width() >= pixels.height() ? moved.x : moved.y;
      setClipOffset(panStartOffset_ + static_cast<int>(along * scale));
    });
    clipFrame_->addGestureRecognizer(pan);
    clipPage_->addSubview(clipFrame_);
    const double buttonY = clipPage_->bounds().size.height - 48;
    const auto button = [&](double x, const char* title, std::function<void()> action) {
      auto b = std::make_shared<Button>(Rect::make(x, buttonY, 120, 40));
      b->setTitle(title, ControlState::Normal);
      b->setTitleColor(Color::white(), ControlState::Normal);
      b->addAction([action = std::move(action)](Control&) { action(); }, ControlEvent::TouchUpInside);
      clipPage_->addSubview(b);
    };
    button(20, kPickAgain, [this] { pickAgain(); });
    button(bounds.size.width - 140, kUseClip, [this] { useClip(); });
    view().addSubview(clipPage_);
  }
  clipView_->setImage(clipPicture_);
  clipPage_->setHidden(false);
  layoutClipFrame();
}

void ImagePickerController::layoutClipFrame() {
  if (!clipPicture_ || !clipView_ || !clipFrame_) return;
  const auto& pixels = clipPicture_->bitmap();
  const Size picture{static_cast<double>(pixels.width()), static_cast<double>(pixels.height())};
  const auto area = clipView_->bounds().size;
  const auto shown = aspectSize(picture, area, ContentMode::ScaleAspectFit);
  if (!shown || picture.width <= 0) return;
  const double scale = shown->width / picture.width;
  const double left = (area.width - shown->width) / 2, top = (area.height - shown->height) / 2;
  const double side = std::min(picture.width, picture.height) * scale;
  const double along = clipOffset_ * scale;
  clipFrame_->setFrame(picture.width >= picture.height ? Rect::make(left + along, top, side, side)
                                                       : Rect::make(left, top + along, side, side));
}

void ImagePickerController::useClip() {
  if (!clipPicture_) return;
  auto square = Image::fromBitmap(squareClip(clipPicture_->bitmap(), clipOffset_));
  clipPicture_.reset();
  if (clipPage_) clipPage_->setHidden(true);
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->didFinishPickingImage(*this, std::move(square));
}

void ImagePickerController::pickAgain() {
  clipPicture_.reset();
  if (clipPage_) clipPage_->setHidden(true);
}

void MessageComposeViewController::finish(MessageComposeResult result) {
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->didFinishWithResult(*this, result);
}

// --- the clipboard ---

Pasteboard& Pasteboard::general() {
  static Pasteboard board;
  return board;
}

std::string Pasteboard::string() const {
  if (QGuiApplication::instance() != nullptr && QGuiApplication::clipboard() != nullptr) {
    return QGuiApplication::clipboard()->text().toStdString();
  }
  return fallback_;
}

void Pasteboard::setString(const std::string& text) {
  fallback_ = text;
  if (QGuiApplication::instance() != nullptr && QGuiApplication::clipboard() != nullptr) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }
}

}  // namespace zorva::ui
