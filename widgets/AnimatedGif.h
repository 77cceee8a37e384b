#pragma once

// Animated GIF pictures: the file is split into its frames, each repackaged byte for byte as a
// small one-frame GIF89a file that the image decoder reads; the decoded frames are composed on a
// canvas by their disposal methods and the snapshots become an image view's animation.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace zorva::ui {

class ImageView;

struct AnimatedGifFrame {
  std::string data;                    // the repackaged one-frame file
  std::array<std::uint8_t, 8> header{0x21, 0xF9, 0x04, 0, 0, 0, 0, 0};  // its graphic control extension
  double delay = 0;                    // hundredths of a second
  int disposalMethod = 0;              // 0-7
  Rect area{};                         // left, top, width, height on the logical screen
};

class AnimatedGif {
 public:
  // The frames of a GIF file. An image without a graphic control extension is a frame of its
  // own (delay 0): a plain still GIF, which has no such extension, would otherwise give no frames,
  // and the rich text deletes the picture file of a GIF that gives none, losing a valid picture.
  // A file cut short keeps the frames completed before the cut.
  static std::vector<AnimatedGifFrame> decodeGIF(std::span<const std::uint8_t> bytes);
  // A frame's picture, decoded from its repackaged file; null when it does not decode.
  static std::shared_ptr<const Image> frameImage(const AnimatedGifFrame& frame);
  // The repackaged file of frame index; nothing when index (taken as unsigned) is not below the
  // frame count.
  static std::optional<std::string> getFrameAsDataAtIndex(const std::vector<AnimatedGifFrame>& frames, int index);
  // The picture of frame index; null past the frames or when it does not decode.
  static std::shared_ptr<const Image> getFrameAsImageAtIndex(const std::vector<AnimatedGifFrame>& frames, int index);
  // The composed pictures (one per frame with a delay above 0) and the picture of frame 0.
  struct Composed {
    std::vector<Bitmap> snapshots;
    std::shared_ptr<const Image> first;
    double duration = 0;  // seconds
  };
  static Composed compose(const std::vector<AnimatedGifFrame>& frames);
  // An animating image view of the frames; null when there are none or frame 0 does not decode.
  static std::shared_ptr<ImageView> allocGifView(const std::vector<AnimatedGifFrame>& frames);
  // The same from a file; null when it is missing or holds no frame.
  static std::shared_ptr<ImageView> allocAnimationFromFile(const std::filesystem::path& path);
};

}  // namespace zorva::ui
