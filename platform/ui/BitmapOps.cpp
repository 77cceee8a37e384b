#include "platform/ui/BitmapOps.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "platform/ui/GifScan.h"
#include "platform/ui/qt/QtInterop.h"

namespace zorva::ui {

namespace {

// A reader over a copy of the bytes that decides the format from the content and leaves the
// stored orientation alone.
struct BytesReader {
  explicit BytesReader(std::span<const std::uint8_t> bytes)
      : data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), buffer(&data) {
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
  }
  QByteArray data;
  QBuffer buffer;
  QImageReader reader;
};

ImageOrientation orientationOf(QImageIOHandler::Transformations t) {
  using T = QImageIOHandler::Transformation;
  switch (static_cast<int>(t)) {
    case T::TransformationRotate180: return ImageOrientation::Down;
    case T::TransformationRotate270: return ImageOrientation::Left;
    case T::TransformationRotate90: return ImageOrientation::Right;
    case T::TransformationMirror: return ImageOrientation::UpMirrored;
    case T::TransformationFlip: return ImageOrientation::DownMirrored;
    case T::TransformationMirrorAndRotate90: return ImageOrientation::LeftMirrored;
    case T::TransformationFlipAndRotate90: return ImageOrientation::RightMirrored;
    default: return ImageOrientation::Up;
  }
}

// The stored pixels turned upright.
QImage upright(const QImage& stored, ImageOrientation orientation) {
  QTransform turn;
  bool mirror = false;
  switch (orientation) {
    case ImageOrientation::Up: break;
    case ImageOrientation::Down: turn.rotate(180); break;
    case ImageOrientation::Left: turn.rotate(-90); break;
    case ImageOrientation::Right: turn.rotate(90); break;
    case ImageOrientation::UpMirrored: mirror = true; break;
    case ImageOrientation::DownMirrored: turn.rotate(180), mirror = true; break;
    case ImageOrientation::LeftMirrored: turn.rotate(-90), mirror = true; break;
    case ImageOrientation::RightMirrored: turn.rotate(90), mirror = true; break;
  }
  QImage out = turn.isIdentity() ? stored : stored.transformed(turn);
  return mirror ? out.mirrored(true, false) : out;
}

}  // namespace

std::vector<AnimationFrame> decodeAnimationFrames(std::span<const std::uint8_t> bytes) {
  std::vector<AnimationFrame> frames;
  BytesReader source(bytes);
  QImageReader& reader = source.reader;
  const int declared = reader.imageCount();
  // A reader that cannot count frames still reads one at a time; a cap guards against a loop.
  const int limit = declared > 0 ? declared : 10000;
  // A GIF's delays are read from the file itself: the decoder reports none for a delay of 0.
  const auto gif = scanGif(bytes);
  for (int i = 0; i < limit; ++i) {
    QImage image = reader.read();
    if (image.isNull()) break;
    double delay = std::max(0, reader.nextImageDelay()) / 1000.0;
    if (gif && static_cast<std::size_t>(i) < gif->images.size()) delay = gif->images[static_cast<std::size_t>(i)].delay / 100.0;
    frames.push_back(AnimationFrame{qt::bitmap(std::move(image)), delay});
    if (!reader.canRead()) break;
  }
  return frames;
}

std::optional<OrientedBitmap> decodeOriented(std::span<const std::uint8_t> bytes) {
  BytesReader source(bytes);
  QImageReader& reader = source.reader;
  const auto transformation = reader.transformation();
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return OrientedBitmap{qt::bitmap(std::move(image)), orientationOf(transformation)};
}

Bitmap uprightPixels(const OrientedBitmap& picture) {
  if (picture.orientation == ImageOrientation::Up || picture.pixels.empty()) return picture.pixels;
  return qt::bitmap(upright(qt::image(picture.pixels), picture.orientation));
}

Bitmap crop(const Bitmap& bitmap, Rect rect) {
  const QRect wanted(static_cast<int>(std::floor(rect.minX())), static_cast<int>(std::floor(rect.minY())),
                     static_cast<int>(std::lround(rect.size.width)), static_cast<int>(std::lround(rect.size.height)));
  const QRect inside = wanted.intersected(QRect(0, 0, bitmap.width(), bitmap.height()));
  if (inside.isEmpty()) return Bitmap();
  return qt::bitmap(qt::image(bitmap).copy(inside));
}

Bitmap resizeUpright(const Bitmap& bitmap, ImageOrientation orientation, Size size) {
  const int w = std::max(0, static_cast<int>(std::lround(size.width)));
  const int h = std::max(0, static_cast<int>(std::lround(size.height)));
  if (bitmap.empty() || w == 0 || h == 0) return Bitmap(w, h);
  return qt::bitmap(upright(qt::image(bitmap), orientation).scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

std::optional<Size> aspectSize(Size picture, Size bounds, ContentMode mode) {
  if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
  const double horizontal = bounds.width / picture.width, vertical = bounds.height / picture.height;
  double ratio = 0;
  if (mode == ContentMode::ScaleAspectFill) ratio = std::max(horizontal, vertical);
  else if (mode == ContentMode::ScaleAspectFit) ratio = std::min(horizontal, vertical);
  else return std::nullopt;
  return Size{picture.width * ratio, picture.height * ratio};
}

std::optional<Bitmap> resizeAspect(const Bitmap& bitmap, ImageOrientation orientation, Size bounds, ContentMode mode) {
  const bool turned = orientation == ImageOrientation::Left || orientation == ImageOrientation::Right ||
                      orientation == ImageOrientation::LeftMirrored || orientation == ImageOrientation::RightMirrored;
  const Size stood = turned ? Size{double(bitmap.height()), double(bitmap.width())} : Size{double(bitmap.width()), double(bitmap.height())};
  const auto size = aspectSize(stood, bounds, mode);
  if (!size) return std::nullopt;
  return resizeUpright(bitmap, orientation, *size);
}

Bitmap multiplyAlpha(const Bitmap& bitmap, double alpha) {
  alpha = std::clamp(alpha, 0.0, 1.0);
  Bitmap out = bitmap;
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      const std::uint32_t p = out.pixel(x, y);
      const auto a = static_cast<std::uint32_t>(std::lround((p & 0xFF) * alpha));
      out.setPixel(x, y, (p & 0xFFFFFF00u) | a);
    }
  }
  return out;
}

Bitmap greyCopy(const Bitmap& bitmap) {
  Bitmap out = bitmap;
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      const std::uint32_t p = out.pixel(x, y);
      const double r = (p >> 24) & 0xFF, g = (p >> 16) & 0xFF, b = (p >> 8) & 0xFF;
      const auto l = static_cast<std::uint32_t>(std::lround(0.299 * r + 0.587 * g + 0.114 * b));
      out.setPixel(x, y, (l << 24) | (l << 16) | (l << 8) | (p & 0xFF));
    }
  }
  return out;
}

Bitmap roundedCorners(const Bitmap& bitmap, double radius) {
  if (bitmap.empty() || radius <= 0) return bitmap;
  QImage out(bitmap.width(), bitmap.height(), QImage::Format_RGBA8888);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, bitmap.width(), bitmap.height()), radius, radius);
  painter.setClipPath(path);
  painter.drawImage(0, 0, qt::image(bitmap));
  painter.end();
  return qt::bitmap(std::move(out));
}

std::optional<std::string> encodeJpeg(const Bitmap& bitmap, double quality) {
  if (bitmap.empty()) return std::nullopt;
  QImage flat(bitmap.width(), bitmap.height(), QImage::Format_RGB888);
  flat.fill(Qt::white);
  {
    QPainter painter(&flat);
    painter.drawImage(0, 0, qt::image(bitmap));
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
  if (!writer.write(flat)) return std::nullopt;
  return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

}  // namespace zorva::ui
