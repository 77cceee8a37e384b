#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/Geometry.h"

namespace zorva::ui {

// Pixels in RGBA order, 8 bits each, not premultiplied. Copies share their pixels until one of
// them is written (copy on write).
class Bitmap {
 public:
  Bitmap();
  Bitmap(int width, int height);  // transparent
  ~Bitmap();
  Bitmap(const Bitmap&);
  Bitmap& operator=(const Bitmap&);
  Bitmap(Bitmap&&) noexcept;
  Bitmap& operator=(Bitmap&&) noexcept;

  // Decodes PNG, JPEG or GIF (first frame); nothing when the bytes are not such an image.
  static std::optional<Bitmap> decode(std::span<const std::uint8_t> bytes);
  static std::optional<Bitmap> load(const std::filesystem::path& path);

  int width() const;
  int height() const;
  bool empty() const { return width() == 0 || height() == 0; }
  // 0xRRGGBBAA; out-of-range coordinates give 0.
  std::uint32_t pixel(int x, int y) const;
  void setPixel(int x, int y, std::uint32_t rgba);
  void fill(std::uint32_t rgba);

  // False when the file cannot be written.
  bool savePng(const std::filesystem::path& path) const;
  std::optional<std::string> encodePng() const;

  // The pixels behind this bitmap, for the drawing code (platform/ui/qt).
  struct Pixels;
  const Pixels& pixels() const { return *pixels_; }
  Pixels& mutablePixels();
  explicit Bitmap(std::unique_ptr<Pixels> pixels);

 private:
  std::shared_ptr<Pixels> pixels_;
};

// The kinds of the image manifest: a stretchable kind shows its caps on its placeholder.
enum class ImageKind { Image, Stretch, Pattern };

// An immutable picture with its size in points. A named image from the manifest knows its size
// without decoding anything; its pixels come from the file, or from a generated placeholder when
// the artwork is not shipped yet.
class Image {
 public:
  // Looks in the resources' images/ folder and then in the generated artwork's folder (the name as
  // given, then with ".png"; the extension's case is ignored), and in the manifest ui/images.tsv.
  // At a display scale of 2 or more a "name@2x.png" picture is taken first, sized in points.
  // Null when nothing knows the name. Images are cached by name.
  static std::shared_ptr<const Image> named(std::string_view name);
  // Null when the file is missing or is not an image.
  static std::shared_ptr<const Image> fromFile(const std::filesystem::path& path);
  static std::shared_ptr<const Image> fromBitmap(Bitmap bitmap);
  // A bitmap shown at a size in points (a bitmap drawn for a display of scale 2 has twice the pixels).
  static std::shared_ptr<const Image> fromBitmap(Bitmap bitmap, Size points);
  // The pixels per point of the window or pictures drawn (1 unless set); changing it forgets the
  // cached named images.
  static void setDisplayScale(double scale);
  // Forgets cached named images and the manifest (after the resources folder changed).
  static void clearCache();
  // Whether the manifest lists the name (with or without ".png", in either case).
  static bool inManifest(std::string_view name);

  Size size() const { return size_; }
  // The name it was made with (empty for files and bitmaps).
  const std::string& resourceName() const { return name_; }
  bool isPlaceholder() const { return placeholder_; }

  // A copy that stretches only its middle: the left cap is kept on both sides (the right cap is
  // width - leftCap - 1), likewise the top cap. Caps of 0 stretch the whole image that way.
  std::shared_ptr<const Image> stretchable(int leftCap, int topCap) const;
  bool isStretchable() const { return stretchable_; }
  int leftCapWidth() const { return leftCap_; }
  int topCapHeight() const { return topCap_; }

  // The pixels, decoded or generated on first use (main thread).
  const Bitmap& bitmap() const;

  // Where the pixels come from: a file, a bitmap, or a placeholder to generate.
  struct Source;

 private:
  Image() = default;
  friend struct ImageMaker;

  std::string name_;
  Size size_{};
  ImageKind kind_ = ImageKind::Image;
  bool placeholder_ = false;
  bool stretchable_ = false;
  int leftCap_ = 0;
  int topCap_ = 0;
  std::shared_ptr<const Source> source_;
  mutable std::once_flag decoded_;
  mutable std::shared_ptr<const Bitmap> bitmap_;
};

}  // namespace zorva::ui
