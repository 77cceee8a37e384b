#pragma once

// The picture operations screens share, over the toolkit's bitmap operations: crop, upright
// resize, aspect fit or fill by the content-mode number (1 fit, 2 fill) and alpha. Every target
// bitmap is allocated at its own size, so enlarging or turning a picture is as safe as shrinking it.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/BitmapOps.h"
#include "platform/ui/Image.h"

namespace zorva::ui {

struct OrientedPicture {
  Bitmap pixels;
  ImageOrientation orientation = ImageOrientation::Up;
};

// The stored pixels inside the rectangle (orientation not applied).
Bitmap croppedImage(const OrientedPicture& picture, Rect rect);
// The picture upright at the new size.
Bitmap resizedImage(const OrientedPicture& picture, Size size);
// Scaled to fill (mode 2) or fit (mode 1) the bounds, keeping proportions. Any other mode is
// taken as fit (and logged), so a caller's wrong number never ends the process.
Bitmap resizedImageWithContentMode(const OrientedPicture& picture, int mode, Size bounds);
// The transform that draws a picture of the orientation upright into a new size (w, h): the
// picture is drawn into (0, 0, w, h), or (0, 0, h, w) for the left and right orientations.
AffineTransform transformForOrientation(ImageOrientation orientation, Size size);
bool drawsTransposed(ImageOrientation orientation);
// A copy drawn at that alpha.
Bitmap imageByApplyingAlpha(const Bitmap& bitmap, double alpha);
// Answers nothing, whatever the picture and the size: no screen resizes to a longest side this way
// (the portrait upload fits its picture into 800 by 800 with the content-mode resize).
std::optional<Bitmap> resizeImageToMaxSize(const OrientedPicture& picture, double maxSize);

}  // namespace zorva::ui

namespace zorva::Utils {

// A scaled copy of a picture, never larger: the largest size of its proportions within maxWidth by
// maxHeight points (the factor, in single precision as the sizes are given, is at most 1), drawn
// anew at that size with the same pixels per point. None for a picture without size or limits that
// leave no room (a limit of 0 or less): no division by a zero size, no picture of no pixels.
std::shared_ptr<const ui::Image> resizeImage(const ui::Image& image, std::int32_t maxWidth, std::int32_t maxHeight);

// A grey copy (luminance) of a picture, shown at its size in whole points; none for no picture or
// one less than a point wide or high. The copy has no alpha: it is the picture drawn over black,
// so transparent areas turn black.
std::shared_ptr<const ui::Image> grayImage(const std::shared_ptr<const ui::Image>& image);

}  // namespace zorva::Utils
