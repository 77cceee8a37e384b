#include "platform/ui/Image.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/ui/BitmapOps.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/qt/QtInterop.h"

namespace zorva::ui {

namespace fs = std::filesystem;

// ---- Bitmap ----

Bitmap::Bitmap() : pixels_(std::make_shared<Pixels>()) {}

Bitmap::Bitmap(int width, int height) : pixels_(std::make_shared<Pixels>()) {
  if (width > 0 && height > 0) {
    pixels_->image = QImage(width, height, QImage::Format_RGBA8888);
    pixels_->image.fill(Qt::transparent);
  }
}

Bitmap::Bitmap(std::unique_ptr<Pixels> pixels) : pixels_(std::move(pixels)) {}
Bitmap::~Bitmap() = default;
Bitmap::Bitmap(const Bitmap&) = default;
Bitmap& Bitmap::operator=(const Bitmap&) = default;
Bitmap::Bitmap(Bitmap&& other) noexcept : pixels_(std::move(other.pixels_)) { other.pixels_ = std::make_shared<Pixels>(); }
Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  std::swap(pixels_, other.pixels_);
  return *this;
}

Bitmap::Pixels& Bitmap::mutablePixels() {
  // QImage shares its pixels between copies and detaches on write; the holder is ours alone.
  if (pixels_.use_count() > 1) pixels_ = std::make_shared<Pixels>(*pixels_);
  return *pixels_;
}

// A photo's pixels are stored as the camera held it; its file records how they turn to stand
// upright. Every picture read is turned upright here, so that everything after (sizes, resizing,
// drawing, saving) sees it as a person does.
std::optional<Bitmap> Bitmap::decode(std::span<const std::uint8_t> bytes) {
  auto picture = decodeOriented(bytes);
  if (!picture) return std::nullopt;
  return uprightPixels(*picture);
}

std::optional<Bitmap> Bitmap::load(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  return decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
}

int Bitmap::width() const { return pixels_->image.width(); }
int Bitmap::height() const { return pixels_->image.height(); }

std::uint32_t Bitmap::pixel(int x, int y) const {
  const QImage& image = pixels_->image;
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0;
  const uchar* p = image.constScanLine(y) + 4 * x;
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void Bitmap::setPixel(int x, int y, std::uint32_t rgba) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  uchar* p = mutablePixels().image.scanLine(y) + 4 * x;
  p[0] = uchar(rgba >> 24), p[1] = uchar(rgba >> 16), p[2] = uchar(rgba >> 8), p[3] = uchar(rgba);
}

void Bitmap::fill(std::uint32_t rgba) {
  if (empty()) return;
  mutablePixels().image.fill(QColor(int(rgba >> 24), int((rgba >> 16) & 0xff), int((rgba >> 8) & 0xff), int(rgba & 0xff)));
}

std::optional<std::string> Bitmap::encodePng() const {
  if (empty()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!pixels_->image.save(&buffer, "PNG")) return std::nullopt;
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool Bitmap::savePng(const fs::path& path) const {
  auto bytes = encodePng();
  if (!bytes) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  return static_cast<bool>(out.flush());
}

// ---- Image ----

struct Image::Source {
  fs::path file;                   // decoded on first use
  std::optional<Bitmap> given;     // made from a bitmap
  mutable std::once_flag once;
  mutable std::shared_ptr<const Bitmap> decoded;
};

struct ImageMaker {
  static std::shared_ptr<Image> make(std::string name, Size size, ImageKind kind, bool placeholder,
                                     std::shared_ptr<const Image::Source> source) {
    std::shared_ptr<Image> image(new Image());
    image->name_ = std::move(name);
    image->size_ = size;
    image->kind_ = kind;
    image->placeholder_ = placeholder;
    image->source_ = std::move(source);
    return image;
  }
  static std::shared_ptr<Image> copy(const Image& from) {
    auto image = make(from.name_, from.size_, from.kind_, from.placeholder_, from.source_);
    image->stretchable_ = from.stretchable_;
    image->leftCap_ = from.leftCap_;
    image->topCap_ = from.topCap_;
    return image;
  }
};

namespace {

struct ManifestEntry {
  Size size;
  ImageKind kind = ImageKind::Image;
};

// The manifest's key for a name: without a trailing ".png" in any case.
std::string manifestKey(std::string_view name) {
  if (name.size() > 4 && text::equalsIgnoringAsciiCase(name.substr(name.size() - 4), ".png")) {
    name.remove_suffix(4);
  }
  return std::string(name);
}

struct Registry {
  std::mutex mutex;
  bool manifestRead = false;
  std::map<std::string, ManifestEntry> manifest;
  bool filesRead = false;
  std::map<std::string, fs::path> files;
  std::map<std::string, std::shared_ptr<const Image>, std::less<>> named;
  double displayScale = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

void readManifest(Registry& r) {
  if (r.manifestRead) return;
  r.manifestRead = true;
  const fs::path path = AppFolders::shared().resources() / "ui" / "images.tsv";
  std::ifstream in(path);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, kind;
    double width = 0, height = 0;
    if (!(fields >> name >> width >> height >> kind) || width <= 0 || height <= 0 ||
        (kind != "image" && kind != "stretch" && kind != "pattern")) {
      std::fprintf(stderr, "zorva: %s:%d: expected \"name width height image|stretch|pattern\"\n", path.c_str(), number);
      continue;
    }
    r.manifest[manifestKey(name)] =
        ManifestEntry{Size{width, height}, kind == "stretch"   ? ImageKind::Stretch
                                           : kind == "pattern" ? ImageKind::Pattern
                                                               : ImageKind::Image};
  }
}

bool regularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// A file name as looked up: the extension in lower case.
std::string fileKey(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot)) + text::asciiLower(name.substr(dot));
}

// The image files by fileKey, read once: the shipped resources' images/ folder first, then the
// generated artwork.
const std::map<std::string, fs::path>& imageFiles(Registry& r) {
  if (!r.filesRead) {
    r.filesRead = true;
    const AppFolders& folders = AppFolders::shared();
    for (const fs::path& folder : {folders.resources() / "images", folders.art()}) {
      if (folder.empty()) continue;
      std::error_code error;
      for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (regularFile(it->path())) r.files.emplace(fileKey(it->path().filename().string()), it->path());
      }
    }
  }
  return r.files;
}

// The picture with twice the pixels of a name ("name@2x.png"), for a display of scale 2 or more.
std::optional<fs::path> findDoubleFile(Registry& r, std::string_view name) {
  if (name.empty() || r.displayScale < 1.5) return std::nullopt;
  const auto& files = imageFiles(r);
  if (auto found = files.find(manifestKey(name) + "@2x.png"); found != files.end()) return found->second;
  return std::nullopt;
}

// The shipped file for a name: as given, then with ".png"; the extension's case is ignored.
std::optional<fs::path> findFile(Registry& r, std::string_view name) {
  if (name.empty()) return std::nullopt;
  const auto& files = imageFiles(r);
  for (const std::string& key : {fileKey(name), fileKey(std::string(name) + ".png")}) {
    if (auto found = files.find(key); found != files.end()) return found->second;
  }
  return std::nullopt;
}

std::optional<Size> headerSize(const fs::path& path) {
  QImageReader reader(QString::fromStdString(path.string()));
  reader.setAutoTransform(false);
  if (!reader.canRead()) return std::nullopt;
  // The upright size: a picture stored turned a quarter stands with its sides swapped.
  const bool turned = (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
  QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) {
    // A format that does not tell its size up front: decode once to learn it.
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    size = image.size();
  }
  if (turned) size.transpose();
  return Size{double(size.width()), double(size.height())};
}

// The picture drawn for a manifest name without a file: a hue from the name, a border, the name
// written in when it fits, and for stretchable images the caps.
Bitmap placeholder(const std::string& name, Size size, ImageKind kind, bool stretchable, int leftCap, int topCap) {
  const int width = std::max(1, static_cast<int>(std::lround(size.width)));
  const int height = std::max(1, static_cast<int>(std::lround(size.height)));
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : manifestKey(name)) hash = (hash ^ c) * 16777619u;
  const QColor fill = QColor::fromHsv(static_cast<int>(hash % 360), 70, 230);
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(fill);
  QPainter painter(&image);
  painter.setPen(QPen(fill.darker(170), 1));
  painter.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));
  if (kind == ImageKind::Pattern) {
    painter.setPen(QPen(fill.darker(125), 1));
    painter.drawLine(QPointF(0, 0), QPointF(width, height));
  }
  if (kind == ImageKind::Stretch || stretchable) {
    // The caps' inner edges, on either side of the column and row that stretch (the middle until
    // caps are set), so the stretched picture shows where its caps end.
    const int x = stretchable ? leftCap : width / 2;
    const int y = stretchable ? topCap : height / 2;
    painter.setPen(QPen(fill.darker(150), 1));
    if ((!stretchable || leftCap > 0) && x >= 1 && x + 1 < width) {
      painter.drawLine(QPointF(x - 0.5, 1), QPointF(x - 0.5, height - 1));
      painter.drawLine(QPointF(x + 1.5, 1), QPointF(x + 1.5, height - 1));
    }
    if ((!stretchable || topCap > 0) && y >= 1 && y + 1 < height) {
      painter.drawLine(QPointF(1, y - 0.5), QPointF(width - 1, y - 0.5));
      painter.drawLine(QPointF(1, y + 1.5), QPointF(width - 1, y + 1.5));
    }
  }
  const Font font{std::clamp(std::floor(height * 0.4), 6.0, 10.0), false};
  const QString label = qt::string(manifestKey(name));
  if (qt::metrics(font).horizontalAdvance(label) <= width - 4 && qt::metrics(font).height() <= height - 2) {
    painter.setFont(qt::font(font));
    painter.setPen(fill.darker(250));
    painter.drawText(QRectF(0, 0, width, height), Qt::AlignCenter, label);
  }
  painter.end();
  return qt::bitmap(std::move(image));
}

}  // namespace

std::shared_ptr<const Image> Image::named(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (auto found = r.named.find(name); found != r.named.end()) return found->second;
  readManifest(r);
  std::shared_ptr<const Image> image;
  const auto entry = r.manifest.find(manifestKey(name));
  if (auto file = findDoubleFile(r, name)) {
    // Sized in points: the manifest's size, else half the picture's.
    auto size = headerSize(*file);
    if (size) {
      auto source = std::make_shared<Source>();
      source->file = *file;
      const bool listed = entry != r.manifest.end();
      image = ImageMaker::make(std::string(name), listed ? entry->second.size : Size{size->width / 2, size->height / 2},
                               listed ? entry->second.kind : ImageKind::Image, false, source);
    }
  }
  if (auto file = image ? std::nullopt : findFile(r, name)) {
    auto size = headerSize(*file);
    if (size) {
      auto source = std::make_shared<Source>();
      source->file = *file;
      image = ImageMaker::make(std::string(name), *size,
                               entry != r.manifest.end() ? entry->second.kind : ImageKind::Image, false, source);
    }
  }
  if (!image && entry != r.manifest.end()) {
    image = ImageMaker::make(std::string(name), entry->second.size, entry->second.kind, true, nullptr);
  }
  r.named.emplace(std::string(name), image);
  return image;
}

std::size_t forgetUnusedNamedImages() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Names nothing answers stay: they cost no pixels, and a look-up again would search the folders.
  return std::erase_if(r.named, [](const auto& entry) { return entry.second && entry.second.use_count() == 1; });
}

bool Image::inManifest(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  readManifest(r);
  return r.manifest.contains(manifestKey(name));
}

void Image::setDisplayScale(double scale) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (r.displayScale == scale) return;
  r.displayScale = scale;
  r.named.clear();
}

void Image::clearCache() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.named.clear();
  r.manifest.clear();
  r.manifestRead = false;
  r.files.clear();
  r.filesRead = false;
}

std::shared_ptr<const Image> Image::fromFile(const fs::path& path) {
  if (!regularFile(path)) return nullptr;
  auto size = headerSize(path);
  if (!size) return nullptr;
  auto source = std::make_shared<Source>();
  source->file = path;
  return ImageMaker::make({}, *size, ImageKind::Image, false, source);
}

std::shared_ptr<const Image> Image::fromBitmap(Bitmap bitmap) {
  const Size size{double(bitmap.width()), double(bitmap.height())};
  return fromBitmap(std::move(bitmap), size);
}

std::shared_ptr<const Image> Image::fromBitmap(Bitmap bitmap, Size size) {
  auto source = std::make_shared<Source>();
  source->given = std::move(bitmap);
  return ImageMaker::make({}, size, ImageKind::Image, false, source);
}

std::shared_ptr<const Image> Image::stretchable(int leftCap, int topCap) const {
  auto image = ImageMaker::copy(*this);
  image->stretchable_ = true;
  image->leftCap_ = std::clamp(leftCap, 0, std::max(0, static_cast<int>(size_.width) - 1));
  image->topCap_ = std::clamp(topCap, 0, std::max(0, static_cast<int>(size_.height) - 1));
  return image;
}

const Bitmap& Image::bitmap() const {
  std::call_once(decoded_, [this] {
    if (placeholder_ || !source_) {
      bitmap_ = std::make_shared<const Bitmap>(placeholder(name_, size_, kind_, stretchable_, leftCap_, topCap_));
      return;
    }
    std::call_once(source_->once, [this] {
      if (source_->given) {
        source_->decoded = std::make_shared<const Bitmap>(*source_->given);
      } else if (auto loaded = Bitmap::load(source_->file)) {
        source_->decoded = std::make_shared<const Bitmap>(std::move(*loaded));
      } else {
        // The file changed or is damaged after its size was read: draw nothing rather than fail.
        source_->decoded = std::make_shared<const Bitmap>(static_cast<int>(size_.width), static_cast<int>(size_.height));
      }
    });
    bitmap_ = source_->decoded;
  });
  return *bitmap_;
}

}  // namespace zorva::ui
