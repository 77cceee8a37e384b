#pragma once

// Image work on bitmaps: the frames of an animated picture with their delays, cropping, resizing
// upright by the picture's orientation, aspect fit and fill, alpha, grey and rounded-corner copies,
// and JPEG at a chosen quality. Bad bytes give nothing, never a crash.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace zorva::ui {

// The toolkit's orientation numbers: how the stored pixels must turn to stand upright.
enum class ImageOrientation : int {
  Up = 0,
  Down = 1,           // turned half round
  Left = 2,           // stored turned a quarter clockwise: turn back counter-clockwise
  Right = 3,          // stored turned a quarter counter-clockwise: turn back clockwise
  UpMirrored = 4,
  DownMirrored = 5,
  LeftMirrored = 6,
  RightMirrored = 7,
};

// One picture of an animation, composed over the ones before it as the file says, and how long it
// shows (seconds; 0 when the file gives no delay).
struct AnimationFrame {
  Bitmap image;
  double delay = 0;
};

// PNG, JPEG or GIF: every frame (one for a still picture). A file cut short keeps the frames read
// before the cut; bytes that are no picture give none.
std::vector<AnimationFrame> decodeAnimationFrames(std::span<const std::uint8_t> bytes);

// A picture as stored with the orientation its file records (EXIF for JPEG; Up otherwise).
struct OrientedBitmap {
  Bitmap pixels;
  ImageOrientation orientation = ImageOrientation::Up;
};
std::optional<OrientedBitmap> decodeOriented(std::span<const std::uint8_t> bytes);
// The stored pixels turned to stand upright (a copy sharing the pixels when already upright).
Bitmap uprightPixels(const OrientedBitmap& picture);

// The part of the stored pixels inside rect (orientation not applied), kept inside the bitmap;
// empty when rect misses it.
Bitmap crop(const Bitmap& bitmap, Rect rect);
// The picture turned upright and drawn at exactly size (rounded to whole pixels).
Bitmap resizeUpright(const Bitmap& bitmap, ImageOrientation orientation, Size size);
// The size a picture takes to fit (ScaleAspectFit) or fill (ScaleAspectFill) bounds, keeping its
// proportions; nothing for other modes or an empty picture.
std::optional<Size> aspectSize(Size picture, Size bounds, ContentMode mode);
// The upright picture scaled by aspectSize of its upright size.
std::optional<Bitmap> resizeAspect(const Bitmap& bitmap, ImageOrientation orientation, Size bounds, ContentMode mode);
// A copy whose every pixel's alpha is multiplied by alpha (0..1).
Bitmap multiplyAlpha(const Bitmap& bitmap, double alpha);
// A grey copy (luminance), alpha kept.
Bitmap greyCopy(const Bitmap& bitmap);
// A copy with corners of radius (pixels) cut to transparent.
Bitmap roundedCorners(const Bitmap& bitmap, double radius);
// JPEG bytes at quality 0..1 (alpha dropped over white); nothing when encoding fails.
std::optional<std::string> encodeJpeg(const Bitmap& bitmap, double quality);

}  // namespace zorva::ui
