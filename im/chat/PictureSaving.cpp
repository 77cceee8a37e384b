#include "im/chat/PictureSaving.h"

#include <cmath>

#include "foundation/files/MediaFiles.h"
#include "platform/Files.h"
#include "platform/ui/BitmapOps.h"
#include "platform/ui/Image.h"
#include "widgets/ImageResize.h"

namespace zorva::im {

std::optional<std::filesystem::path> saveAndResizeImageToFile(const ui::Image& image, std::int32_t maxWidth,
                                                              std::int32_t maxHeight) {
  const ui::Bitmap& pixels = image.bitmap();
  if (pixels.width() <= 0 || pixels.height() <= 0) return std::nullopt;
  const auto [width, height] = Utils::scaledImageSize(static_cast<float>(pixels.width()),
                                                      static_cast<float>(pixels.height()), maxWidth, maxHeight);
  const ui::Size size{std::max(1.0, std::round(static_cast<double>(width))),
                      std::max(1.0, std::round(static_cast<double>(height)))};
  const auto scaled = ui::resizedImage(ui::OrientedPicture{pixels, ui::ImageOrientation::Up}, size);
  const auto jpeg = ui::encodeJpeg(scaled, 0.5);
  if (!jpeg) return std::nullopt;
  const auto temp = Utils::getTempImageFilePath();
  std::filesystem::create_directories(temp.parent_path());
  if (!files::writeAtomically(temp, *jpeg)) return std::nullopt;
  return Utils::renameTempImageFileToUniqueName();
}

bool placeForAddress(const std::filesystem::path& file, const std::optional<std::filesystem::path>& target) {
  if (!target) return false;
  if (file == *target) return true;
  std::error_code error;
  std::filesystem::rename(file, *target, error);
  return !error;
}

}  // namespace zorva::im
