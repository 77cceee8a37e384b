#include "widgets/ImageResize.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/ui/UiLog.h"

namespace zorva::ui {

namespace {
constexpr int FitMode = 1;
constexpr int FillMode = 2;
}  // namespace

Bitmap croppedImage(const OrientedPicture& picture, Rect rect) { return crop(picture.pixels, rect); }

Bitmap resizedImage(const OrientedPicture& picture, Size size) {
  return resizeUpright(picture.pixels, picture.orientation, size);
}

Bitmap resizedImageWithContentMode(const OrientedPicture& picture, int mode, Size bounds) {
  if (mode != FitMode && mode != FillMode) {
    uiLog("Unsupported content mode: " + std::to_string(mode) + " (fitting instead)");
    mode = FitMode;
  }
  const ContentMode content = mode == FillMode ? ContentMode::ScaleAspectFill : ContentMode::ScaleAspectFit;
  auto resized = resizeAspect(picture.pixels, picture.orientation, bounds, content);
  return resized ? std::move(*resized) : Bitmap{};
}

bool drawsTransposed(ImageOrientation orientation) {
  switch (orientation) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
      return true;
    default:
      return false;
  }
}

AffineTransform transformForOrientation(ImageOrientation orientation, Size size) {
  const double w = size.width, h = size.height;
  // Each step acts before the steps already taken, as the drawing context's transform calls do.
  AffineTransform t;
  const auto then = [&t](const AffineTransform& step) { t = step.concat(t); };
  switch (orientation) {
    case ImageOrientation::Down:
    case ImageOrientation::DownMirrored:
      then(AffineTransform::translation(w, h));
      then(AffineTransform::rotation(std::numbers::pi));
      break;
    case ImageOrientation::Left:
    case ImageOrientation::LeftMirrored:
      then(AffineTransform::translation(w, 0));
      then(AffineTransform::rotation(std::numbers::pi / 2));
      break;
    case ImageOrientation::Right:
    case ImageOrientation::RightMirrored:
      then(AffineTransform::translation(0, h));
      then(AffineTransform::rotation(-std::numbers::pi / 2));
      break;
    default:
      break;
  }
  switch (orientation) {
    case ImageOrientation::UpMirrored:
    case ImageOrientation::DownMirrored:
      then(AffineTransform::translation(w, 0));
      then(AffineTransform::scale(-1, 1));
      break;
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
      then(AffineTransform::translation(h, 0));
      then(AffineTransform::scale(-1, 1));
      break;
    default:
      break;
  }
  return t;
}

Bitmap imageByApplyingAlpha(const Bitmap& bitmap, double alpha) { return multiplyAlpha(bitmap, alpha); }

std::optional<Bitmap> resizeImageToMaxSize(const OrientedPicture& /*picture*/, double /*maxSize*/) { return std::nullopt; }

}  // namespace zorva::ui

namespace zorva::Utils {

std::shared_ptr<const ui::Image> resizeImage(const ui::Image& image, std::int32_t maxWidth, std::int32_t maxHeight) {
  if (maxWidth <= 0 || maxHeight <= 0) return nullptr;
  const auto w = static_cast<float>(image.size().width);
  const auto h = static_cast<float>(image.size().height);
  const ui::Bitmap& pixels = image.bitmap();
  if (!(w > 0) || !(h > 0) || pixels.width() < 1 || pixels.height() < 1) return nullptr;
  const float sx = static_cast<float>(maxWidth) / w;
  const float sy = static_cast<float>(maxHeight) / h;
  const float scale = std::min(sx < sy ? sx : sy, 1.0f);
  const ui::Size points{static_cast<double>(w * scale), static_cast<double>(h * scale)};
  // The same pixels per point as the picture given, at least one pixel each way.
  const ui::Size size{std::max(1.0, std::round(points.width * pixels.width() / static_cast<double>(w))),
                      std::max(1.0, std::round(points.height * pixels.height() / static_cast<double>(h)))};
  return ui::Image::fromBitmap(ui::resizedImage(ui::OrientedPicture{pixels, ui::ImageOrientation::Up}, size), points);
}

std::shared_ptr<const ui::Image> grayImage(const std::shared_ptr<const ui::Image>& image) {
  if (!image) return nullptr;
  const int width = static_cast<int>(image->size().width);
  const int height = static_cast<int>(image->size().height);
  if (width < 1 || height < 1) return nullptr;
  const ui::Bitmap& pixels = image->bitmap();
  if (pixels.width() < 1 || pixels.height() < 1) return nullptr;
  // The picture drawn into a grey bitmap without alpha, which starts black: every pixel opaque,
  // its luminance weighted by its alpha.
  ui::Bitmap grey(pixels.width(), pixels.height());
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      const std::uint32_t p = pixels.pixel(x, y);
      const double r = (p >> 24) & 0xFF, g = (p >> 16) & 0xFF, b = (p >> 8) & 0xFF, a = p & 0xFF;
      const auto l = static_cast<std::uint32_t>(std::lround((0.299 * r + 0.587 * g + 0.114 * b) * a / 255.0));
      grey.setPixel(x, y, (l << 24) | (l << 16) | (l << 8) | 0xFFu);
    }
  }
  return ui::Image::fromBitmap(grey, ui::Size{static_cast<double>(width), static_cast<double>(height)});
}

}  // namespace zorva::Utils
