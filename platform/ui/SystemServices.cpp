#include "platform/ui/SystemServices.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "platform/Files.h"
#include "platform/ui/Label.h"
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
  int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(picker_.choices_.size()) + 1; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("file");
    if (!cell) cell = std::make_shared<TableViewCell>(CellStyle::Default, "file");
    const auto row = static_cast<std::size_t>(path.row);
    cell->textLabel()->setText(row < picker_.choices_.size() ? picker_.choices_[row].filename().string() : "取消");
    return cell;
  }
  void didSelectRowAtIndexPath(TableView& table, IndexPath path) override {
    table.deselectRowAtIndexPath(path, false);
    const auto row = static_cast<std::size_t>(path.row);
    if (row < picker_.choices_.size()) picker_.pick(picker_.choices_[row]);
    else picker_.cancel();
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
  auto view = std::make_shared<View>(Rect::make(0, 0, ScreenWidth, ScreenHeight - StatusBarHeight));
  view->setBackgroundColor(Color::white());
  table_ = std::make_shared<TableView>(view->bounds());
  list_ = std::make_shared<List>(*this);
  table_->setDataSource(list_);
  table_->setDelegate(list_);
  view->addSubview(table_);
  setView(view);
}

void ImagePickerController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  choices_ = PhotoAlbum::pictures();
  if (table_) table_->reloadData();
}

bool ImagePickerController::pick(const std::filesystem::path& file) {
  auto image = Image::fromFile(file);
  if (!image) return false;
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->didFinishPickingImage(*this, std::move(image));
  return true;
}

void ImagePickerController::cancel() {
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->imagePickerControllerDidCancel(*this);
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
