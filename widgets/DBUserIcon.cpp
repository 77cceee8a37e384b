#include "widgets/DBUserIcon.h"

#include <cmath>

#include "platform/ui/BitmapOps.h"
#include "platform/ui/Image.h"
#include "widgets/ImageResize.h"

namespace zorva::ui {

namespace {

constexpr const char* kBoyImage = "male_zorva_bear.png";
constexpr const char* kGirlImage = "female_zorva_bear.png";

}  // namespace

std::shared_ptr<const Image> DBUserIcon::portraitFromBytes(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  auto pixels = Bitmap::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return pixels ? Image::fromBitmap(std::move(*pixels)) : nullptr;
}

std::shared_ptr<const Image> DBUserIcon::defaultPortrait(std::int32_t gender) {
  return Image::named(gender == 0 ? kGirlImage : kBoyImage);
}

std::shared_ptr<const Image> DBUserIcon::createRoundedRectImage(const std::shared_ptr<const Image>& image, Size size) {
  if (!image) return nullptr;
  const double w = std::trunc(size.width);
  const double h = std::trunc(size.height);
  if (w <= 0 || h <= 0) return nullptr;
  const Bitmap stretched = resizedImage(OrientedPicture{image->bitmap(), ImageOrientation::Up}, Size{w, h});
  return Image::fromBitmap(roundedCorners(stretched, kCornerRadius));
}

}  // namespace zorva::ui
