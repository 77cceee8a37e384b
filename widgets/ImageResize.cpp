#include "widgets/ImageResize.h"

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

Bitmap imageByApplyingAlpha(const Bitmap& bitmap, double alpha) { return multiplyAlpha(bitmap, alpha); }

}  // namespace zorva::ui
