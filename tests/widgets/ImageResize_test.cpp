// Crop, upright resize, aspect fit and fill, and alpha on pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/UiLog.h"
#include "widgets/ImageResize.h"

namespace zorva::ui {
namespace {

// A picture whose top-left pixel is red and the rest blue, so turns can be told apart.
Bitmap marked(int w, int h) {
  Bitmap b(w, h);
  b.fill(0x0000FFFF);
  b.setPixel(0, 0, 0xFF0000FF);
  return b;
}

TEST(ImageResize, AspectFitAndFillAndAnUnsupportedModeFallsBackToFit) {
  std::vector<std::string> logged;
  setUiLogSink([&](std::string_view line) { logged.emplace_back(line); });
  const OrientedPicture picture{marked(200, 100)};
  struct Case {
    int mode;
    int w, h;
  } cases[] = {{1, 100, 50}, {2, 200, 100}, {0, 100, 50}, {7, 100, 50}};
  for (const Case& c : cases) {
    const Bitmap out = resizedImageWithContentMode(picture, c.mode, Size{100, 100});
    EXPECT_EQ(out.width(), c.w) << c.mode;
    EXPECT_EQ(out.height(), c.h) << c.mode;
  }
  setUiLogSink({});
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].rfind("Unsupported content mode: 0", 0), 0u);
}

TEST(ImageResize, RightOrientedPictureComesOutUprightAtTheAskedSize) {
  // Stored 50 wide and 100 high, turned a quarter: upright it is 100 wide and 50 high.
  const OrientedPicture picture{marked(50, 100), ImageOrientation::Right};
  const Bitmap out = resizedImage(picture, Size{100, 50});
  EXPECT_EQ(out.width(), 100);
  EXPECT_EQ(out.height(), 50);
  // The stored top-left corner lands top-right once turned clockwise.
  EXPECT_EQ(out.pixel(99, 0) >> 8, 0xFF0000u);
  // Enlarging draws into a bitmap of its own size.
  const Bitmap big = resizedImage(OrientedPicture{marked(10, 10)}, Size{300, 200});
  EXPECT_EQ(big.width(), 300);
  EXPECT_EQ(big.height(), 200);
}

TEST(ImageResize, CropAndAlpha) {
  const OrientedPicture picture{marked(20, 10), ImageOrientation::Left};
  const Bitmap part = croppedImage(picture, Rect::make(0, 0, 5, 4));  // stored pixels, not turned
  EXPECT_EQ(part.width(), 5);
  EXPECT_EQ(part.height(), 4);
  EXPECT_EQ(part.pixel(0, 0), 0xFF0000FFu);
  EXPECT_TRUE(croppedImage(picture, Rect::make(30, 30, 5, 5)).empty());
  const Bitmap faded = imageByApplyingAlpha(picture.pixels, 0.5);
  EXPECT_NEAR(static_cast<double>(faded.pixel(3, 3) & 0xFF), 128, 1);
}

// The longest-side resize answers nothing for any picture or size, the degenerate ones included.
TEST(ImageResize, TheLongestSideResizeAnswersNothing) {
  for (const double side : {-1.0, 0.0, 5.0, 800.0, 1e9}) {
    EXPECT_FALSE(resizeImageToMaxSize(OrientedPicture{marked(200, 100)}, side).has_value()) << side;
    EXPECT_FALSE(resizeImageToMaxSize(OrientedPicture{marked(50, 100), ImageOrientation::Right}, side).has_value()) << side;
    EXPECT_FALSE(resizeImageToMaxSize(OrientedPicture{}, side).has_value()) << side;
  }
}

TEST(ImageResize, EveryOrientationsTransformCoversTheNewRectangle) {
  const Size size{100, 50};
  for (int o = 0; o <= 7; ++o) {
    const auto orientation = static_cast<ImageOrientation>(o);
    const bool transposed = drawsTransposed(orientation);
    const Rect drawn = transposed ? Rect::make(0, 0, 50, 100) : Rect::make(0, 0, 100, 50);
    const Rect covered = applyToRect(transformForOrientation(orientation, size), drawn);
    EXPECT_NEAR(covered.minX(), 0, 1e-9) << o;
    EXPECT_NEAR(covered.minY(), 0, 1e-9) << o;
    EXPECT_NEAR(covered.maxX(), 100, 1e-9) << o;
    EXPECT_NEAR(covered.maxY(), 50, 1e-9) << o;
  }
  // Right: the drawn origin lands at (0, h), as the translation by (0, h) then the quarter turn give.
  const Point corner = transformForOrientation(ImageOrientation::Right, size).apply(Point{0, 0});
  EXPECT_NEAR(corner.x, 0, 1e-9);
  EXPECT_NEAR(corner.y, 50, 1e-9);
  EXPECT_TRUE(transformForOrientation(ImageOrientation::Up, size).isIdentity());
}

// The grey copy: the luminance of each pixel drawn over black, opaque everywhere, at the picture's
// size in whole points; nothing for no picture or one under a point.
TEST(ImageResize, AGreyCopyIsOpaqueOverBlackAtTheSizeInWholePoints) {
  Bitmap pixels(4, 2);
  pixels.setPixel(0, 0, 0xFF0000FF);  // red
  pixels.setPixel(1, 0, 0x00FF0080);  // green, half transparent
  pixels.setPixel(2, 0, 0x0000FFFF);  // blue
  pixels.setPixel(3, 0, 0xFFFFFFFF);  // white
  // the second row stays transparent
  struct Case {
    const char* name;
    Size points;
    bool made;
    Size shown;
  };
  const Case cases[] = {
      {"whole points", {4, 2}, true, {4, 2}},
      {"fractions dropped", {2.9, 1.5}, true, {2, 1}},
      {"under a point wide", {0.5, 2}, false, {}},
      {"no height", {4, 0}, false, {}},
  };
  for (const auto& c : cases) {
    const auto grey = Utils::grayImage(Image::fromBitmap(pixels, c.points));
    ASSERT_EQ(grey != nullptr, c.made) << c.name;
    if (!grey) continue;
    EXPECT_EQ(grey->size(), c.shown) << c.name;
    const Bitmap& out = grey->bitmap();
    EXPECT_EQ(out.pixel(0, 0), 0x4C4C4CFFu) << c.name;
    EXPECT_EQ(out.pixel(1, 0), 0x4B4B4BFFu) << c.name;  // half of the green's 150 over black
    EXPECT_EQ(out.pixel(2, 0), 0x1D1D1DFFu) << c.name;
    EXPECT_EQ(out.pixel(3, 0), 0xFFFFFFFFu) << c.name;
    EXPECT_EQ(out.pixel(0, 1), 0x000000FFu) << c.name;  // transparent turns black
  }
  EXPECT_EQ(Utils::grayImage(nullptr), nullptr);
}

// A scaled copy, never larger: the largest size of the picture's proportions within the limits, in
// points, with the picture's pixels per point; nothing for a picture or limits without room.
TEST(ImageResize, ResizeImageScalesDownWithinTheLimitsNeverUp) {
  struct Case {
    const char* name;
    Size points;  // the picture's size
    int pixelsPerPoint;
    int maxWidth, maxHeight;
    bool made;
    Size shown;     // the copy's size in points
    int pixelsWide, pixelsHigh;
  };
  const Case cases[] = {
      {"wide into a square", {640, 480}, 1, 320, 320, true, {320, 240}, 320, 240},
      {"tall into a square", {480, 640}, 1, 320, 320, true, {240, 320}, 240, 320},
      {"within the limits: never enlarged", {640, 480}, 1, 1000, 1000, true, {640, 480}, 640, 480},
      {"exactly the limits", {800, 800}, 1, 800, 800, true, {800, 800}, 800, 800},
      {"the narrower limit wins", {400, 400}, 1, 100, 300, true, {100, 100}, 100, 100},
      {"a sliver keeps a pixel", {1000, 3}, 1, 100, 100, true, {100, 0.3}, 100, 1},
      {"two pixels a point", {320, 240}, 2, 160, 160, true, {160, 120}, 320, 240},
      {"no room", {640, 480}, 1, 0, 320, false, {}, 0, 0},
      {"no size", {0, 480}, 1, 320, 320, false, {}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap pixels(std::max(1, static_cast<int>(c.points.width) * c.pixelsPerPoint),
                  std::max(1, static_cast<int>(c.points.height) * c.pixelsPerPoint));
    pixels.fill(0x0000FFFF);
    const auto picture = Image::fromBitmap(pixels, c.points);
    const auto copy = Utils::resizeImage(*picture, c.maxWidth, c.maxHeight);
    ASSERT_EQ(copy != nullptr, c.made);
    if (!copy) continue;
    EXPECT_NEAR(copy->size().width, c.shown.width, 1e-4);
    EXPECT_NEAR(copy->size().height, c.shown.height, 1e-4);
    EXPECT_EQ(copy->bitmap().width(), c.pixelsWide);
    EXPECT_EQ(copy->bitmap().height(), c.pixelsHigh);
    EXPECT_LE(copy->size().width, picture->size().width);
    EXPECT_LE(copy->size().height, picture->size().height);
    EXPECT_EQ(copy->bitmap().pixel(c.pixelsWide / 2, c.pixelsHigh / 2), 0x0000FFFFu) << "the picture, redrawn";
  }
}

}  // namespace
}  // namespace zorva::ui
