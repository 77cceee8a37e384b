#include "platform/ui/Image.h"
#include "platform/ui/ImageCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/Files.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/qt/Renderer.h"
#include "tests/support/TaggedJpeg.h"
#include "tests/support/TempDir.h"

namespace zorva::ui {
namespace {

constexpr std::uint32_t kRed = 0xff0000ff, kGreen = 0x00ff00ff, kBlue = 0x0000ffff;

Bitmap solid(int width, int height, std::uint32_t rgba) {
  Bitmap bitmap(width, height);
  bitmap.fill(rgba);
  return bitmap;
}

// Resources in a temporary folder: two shipped files and a manifest.
class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(resources_ / "images");
    ASSERT_TRUE(solid(30, 20, kRed).savePng(resources_ / "images" / "btn_ok.png"));
    ASSERT_TRUE(solid(8, 6, kBlue).savePng(resources_ / "images" / "Upper.PNG"));
    zorva::test::writeWholeFile(resources_ / "images" / "broken.png", "not a picture");
    zorva::test::writeWholeFile(resources_ / "ui" / "images.tsv",
                         "# name width height kind\n"
                         "btn_ok.png\t40\t40\timage\n"
                         "icon_conv_bq_yuan\t24\t24\timage\n"
                         "bg_common_right_btn.png\t60\t30\tstretch\n"
                         "{wx.png\t32\t32\timage\n"
                         "bad line\n"
                         "icon_other\t24\t24\timage\n");
    AppFolders::setShared(std::make_shared<AppFolders>(home_.path(), resources_));
    Image::clearCache();
  }
  void TearDown() override {
    AppFolders::setShared(nullptr);
    Image::clearCache();
  }

  zorva::test::TempDir home_;
  std::filesystem::path resources_ = home_ / "resources";
};

TEST_F(ImageTest, NamedImagesComeFromFilesThenTheManifest) {
  struct Case {
    const char* name;
    bool found;
    Size size;
    bool placeholder;
  };
  const Case cases[] = {
      {"btn_ok.png", true, {30, 20}, false},  // a file wins over the manifest's size
      {"btn_ok", true, {30, 20}, false},
      {"btn_ok.PNG", true, {30, 20}, false},
      {"Upper.png", true, {8, 6}, false},
      {"Upper", true, {8, 6}, false},
      {"icon_conv_bq_yuan", true, {24, 24}, true},
      {"icon_conv_bq_yuan.png", true, {24, 24}, true},
      {"icon_conv_bq_yuan.PNG", true, {24, 24}, true},
      {"{wx.png", true, {32, 32}, true},
      {"bg_common_right_btn", true, {60, 30}, true},
      {"ICON_CONV_BQ_YUAN.png", false, {}, false},  // only the extension's case is ignored
      {"missing.png", false, {}, false},
      {"broken.png", false, {}, false},
      {"../ui/images.tsv", false, {}, false},
      {"", false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = Image::named(c.name);
    ASSERT_EQ(image != nullptr, c.found);
    if (!image) continue;
    EXPECT_EQ(image->size(), c.size);
    EXPECT_EQ(image->isPlaceholder(), c.placeholder);
    EXPECT_EQ(image->resourceName(), c.name);
    EXPECT_EQ(image->bitmap().width(), static_cast<int>(c.size.width));
    EXPECT_EQ(image->bitmap().height(), static_cast<int>(c.size.height));
  }
  EXPECT_EQ(Image::named("btn_ok").get(), Image::named("btn_ok").get());
  EXPECT_EQ(Image::named("btn_ok")->bitmap().pixel(5, 5), kRed);
  EXPECT_TRUE(Image::inManifest("bg_common_right_btn.PNG"));
  EXPECT_FALSE(Image::inManifest("bad"));
}

// At rest the window forgets the named pictures no view shows any more, with their decoded pixels;
// one still shown stays the same picture, and one forgotten comes back the same when asked again.
TEST_F(ImageTest, NamedImagesNoViewHoldsAreForgottenWithTheirPixels) {
  const auto shown = Image::named("btn_ok");
  ASSERT_EQ(shown->bitmap().pixel(5, 5), kRed);
  std::weak_ptr<const Image> left = Image::named("Upper");
  ASSERT_EQ(left.lock()->bitmap().pixel(1, 1), kBlue);
  const auto stretched = Image::named("bg_common_right_btn")->stretchable(10, 0);
  ASSERT_EQ(Image::named("missing.png"), nullptr);

  EXPECT_EQ(forgetUnusedNamedImages(), 2u);  // "Upper" and the stretchable's source

  EXPECT_TRUE(left.expired()) << "a picture no view shows is still kept with its pixels";
  EXPECT_EQ(Image::named("btn_ok"), shown);
  EXPECT_EQ(Image::named("Upper")->bitmap().pixel(1, 1), kBlue);
  EXPECT_EQ(stretched->size(), (Size{60, 30}));
  EXPECT_EQ(Image::named("missing.png"), nullptr);
}

TEST_F(ImageTest, PlaceholdersShowAHueFromTheNameABorderAndTheCaps) {
  auto a = Image::named("icon_conv_bq_yuan");
  auto b = Image::named("icon_other");
  const Bitmap& pa = a->bitmap();
  EXPECT_NE(pa.pixel(3, 12), b->bitmap().pixel(3, 12));  // the hue depends on the name
  EXPECT_NE(pa.pixel(0, 12), pa.pixel(3, 12));            // a border
  EXPECT_EQ(pa.pixel(3, 12) & 0xff, 0xffu);               // opaque

  auto stretch = Image::named("bg_common_right_btn")->stretchable(12, 0);
  ASSERT_TRUE(stretch->isStretchable());
  EXPECT_EQ(stretch->leftCapWidth(), 12);
  EXPECT_EQ(stretch->size(), (Size{60, 30}));
  const Bitmap& ps = stretch->bitmap();
  // The caps' inner edges are marked; the stretched column between them is plain.
  EXPECT_NE(ps.pixel(11, 4), ps.pixel(12, 4));
  EXPECT_NE(ps.pixel(13, 4), ps.pixel(12, 4));
  EXPECT_EQ(ps.pixel(12, 4), ps.pixel(30, 4));
  EXPECT_EQ(ps.pixel(14, 15), ps.pixel(40, 15));  // no row is: the top cap is 0
  EXPECT_EQ(ps.pixel(30, 14), ps.pixel(30, 16));
}

TEST_F(ImageTest, StretchableImagesKeepTheirCapsAndStretchTheMiddle) {
  // 9 pixels wide: a 4-pixel red cap, one green pixel, a 4-pixel blue cap.
  Bitmap bitmap(9, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x) bitmap.setPixel(x, y, x < 4 ? kRed : x == 4 ? kGreen : kBlue);
  }
  auto image = Image::fromBitmap(bitmap)->stretchable(4, 0);
  Canvas canvas;
  canvas.drawImage(image, Rect::make(0, 0, 100, 10));
  const Bitmap drawn = renderCanvas(canvas, Size{100, 10}, 1);
  struct Case {
    int x;
    std::uint32_t color;
  };
  for (const auto& c : {Case{1, kRed}, Case{3, kRed}, Case{5, kGreen}, Case{50, kGreen}, Case{94, kGreen},
                        Case{96, kBlue}, Case{99, kBlue}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(drawn.pixel(c.x, 5), c.color);
  }
}

TEST_F(ImageTest, FilesAndBitmapsDecodeOrSayTheyCannot) {
  auto file = Image::fromFile(resources_ / "images" / "Upper.PNG");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), (Size{8, 6}));
  EXPECT_EQ(file->bitmap().pixel(7, 5), kBlue);
  EXPECT_FALSE(Image::fromFile(resources_ / "images" / "broken.png"));
  EXPECT_FALSE(Image::fromFile(resources_ / "images" / "none.png"));
  EXPECT_FALSE(Image::fromFile(resources_ / "images"));

  const std::string garbage = "\x89PNG\r\n\x1a\n truncated";
  EXPECT_FALSE(Bitmap::decode({reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size()}));
  Bitmap original(3, 2);
  original.setPixel(0, 0, 0x11223344);
  original.setPixel(2, 1, kGreen);
  auto png = original.encodePng();
  ASSERT_TRUE(png);
  auto decoded = Bitmap::decode({reinterpret_cast<const std::uint8_t*>(png->data()), png->size()});
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixel(0, 0), 0x11223344u);
  EXPECT_EQ(decoded->pixel(2, 1), kGreen);
  EXPECT_EQ(decoded->pixel(1, 1), 0u);
  EXPECT_EQ(decoded->pixel(3, 0), 0u);  // outside

  // Copies share pixels until written.
  Bitmap copy = original;
  copy.setPixel(0, 0, kRed);
  EXPECT_EQ(original.pixel(0, 0), 0x11223344u);
}

// A camera's photo, stored 40 wide and 20 high with its left quarter red and tagged to be turned a
// quarter: every way a picture is read gives it upright, 20 wide and 40 high, the red on the side
// the tag turns it to.
TEST_F(ImageTest, PhotosAreReadUprightByTheOrientationTheirFileRecords) {
  const Bitmap stored = zorva::test::leftQuarterRed(40, 20);
  const auto isRed = [](std::uint32_t p) { return (p >> 24) > 200 && ((p >> 16) & 0xff) < 60 && ((p >> 8) & 0xff) < 60; };
  const auto isWhite = [](std::uint32_t p) { return (p >> 24) > 200 && ((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) > 200; };
  struct Case {
    int tag;
    int width, height;
    int redX, redY, whiteX, whiteY;
  };
  const Case cases[] = {
      {1, 40, 20, 3, 10, 35, 10},  // as stored
      {6, 20, 40, 10, 3, 10, 35},  // turned clockwise: the left side goes to the top
      {8, 20, 40, 10, 36, 10, 4},  // turned counter-clockwise: the left side goes to the bottom
      {3, 40, 20, 36, 10, 4, 10},  // turned half round
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const auto jpeg = zorva::test::taggedJpeg(stored, c.tag);
    ASSERT_TRUE(jpeg);
    const auto file = home_ / ("photo" + std::to_string(c.tag) + ".jpg");
    zorva::test::writeWholeFile(file, *jpeg);

    const auto decoded = Bitmap::decode({reinterpret_cast<const std::uint8_t*>(jpeg->data()), jpeg->size()});
    const auto loaded = Bitmap::load(file);
    const auto image = Image::fromFile(file);
    ASSERT_TRUE(decoded && loaded && image);
    EXPECT_EQ(image->size(), (Size{double(c.width), double(c.height)}));
    for (const Bitmap* b : {&*decoded, &*loaded, &image->bitmap()}) {
      ASSERT_EQ(b->width(), c.width);
      ASSERT_EQ(b->height(), c.height);
      EXPECT_TRUE(isRed(b->pixel(c.redX, c.redY))) << std::hex << b->pixel(c.redX, c.redY);
      EXPECT_TRUE(isWhite(b->pixel(c.whiteX, c.whiteY))) << std::hex << b->pixel(c.whiteX, c.whiteY);
    }
  }
}

}  // namespace
}  // namespace zorva::ui
