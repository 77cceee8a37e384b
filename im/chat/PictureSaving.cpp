#include "im/chat/PictureSaving.h"

#include "foundation/files/MediaFiles.h"
#include "platform/Files.h"
#include "platform/ui/BitmapOps.h"
#include "platform/ui/Image.h"
#include "widgets/ImageResize.h"

namespace zorva::im {

std::optional<std::filesystem::path> saveAndResizeImageToFile(const ui::Image& image, std::int32_t maxWidth,
                                                              std::int32_t maxHeight) {
  const auto scaled = Utils::resizeImage(image, maxWidth, maxHeight);
  if (!scaled) return std::nullopt;
  const auto jpeg = ui::encodeJpeg(scaled->bitmap(), 0.5);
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
