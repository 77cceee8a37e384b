#include "platform/ui/BitmapOps.h"
#include "platform/ui/GifScan.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zorva::ui {
namespace {

using Palette = std::array<std::uint32_t, 4>;  // 0xRRGGBB
constexpr Palette Colors{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};  // black, red, green, blue
constexpr std::uint32_t Red = 0xFF0000FF, Green = 0x00FF00FF, Blue = 0x0000FFFF, White = 0xFFFFFFFF;

struct GifFrame {
  int x = 0, y = 0, w = 4, h = 4;
  int index = 1;  // every pixel of the frame
  int delay = 10;  // hundredths of a second
  int disposal = 0;
  std::optional<Palette> local = std::nullopt;
};

// A small GIF writer for the tests: 4 colours, 3-bit codes, a clear code after every two pixels so
// the code width never grows.
std::vector<std::uint8_t> gif(int w, int h, const std::vector<GifFrame>& frames) {
  std::vector<std::uint8_t> out;
  auto byte = [&](int b) { out.push_back(static_cast<std::uint8_t>(b)); };
  auto le16 = [&](int v) { byte(v & 0xFF), byte((v >> 8) & 0xFF); };
  auto palette = [&](const Palette& p) {
    for (auto c : p) byte(int(c >> 16) & 0xFF), byte(int(c >> 8) & 0xFF), byte(int(c) & 0xFF);
  };
  for (char c : std::string("GIF89a")) byte(c);
  le16(w), le16(h), byte(0x80 | 0x10 | 0x01), byte(0), byte(0);
  palette(Colors);
  for (const auto& f : frames) {
    byte(0x21), byte(0xF9), byte(4), byte(f.disposal << 2), le16(f.delay), byte(0), byte(0);
    byte(0x2C), le16(f.x), le16(f.y), le16(f.w), le16(f.h), byte(f.local ? 0x81 : 0);
    if (f.local) palette(*f.local);
    std::vector<int> codes{4};
    for (int i = 0; i < f.w * f.h; ++i) {
      codes.push_back(f.index);
      if (i % 2 == 1) codes.push_back(4);
    }
    codes.push_back(5);
    std::vector<std::uint8_t> packed;
    int bits = 0, acc = 0;
    for (int code : codes) {
      acc |= code << bits;
      bits += 3;
      while (bits >= 8) packed.push_back(static_cast<std::uint8_t>(acc & 0xFF)), acc >>= 8, bits -= 8;
    }
    if (bits > 0) packed.push_back(static_cast<std::uint8_t>(acc & 0xFF));
    byte(2);
    for (std::size_t at = 0; at < packed.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
      byte(static_cast<int>(n));
      out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at), packed.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    byte(0);
  }
  byte(0x3B);
  return out;
}

std::uint32_t opaque(std::uint32_t p) { return p | 0xFF; }

TEST(BitmapOps, GifFramesComeWithTheirDelaysAndDisposals) {
  struct Check {
    int frame;
    int x, y;
    std::uint32_t pixel;
  };
  struct Case {
    const char* name;
    std::vector<GifFrame> frames;
    std::vector<double> delays;
    std::vector<Check> checks;
  };
  const Case cases[] = {
      {"three delays", {{.delay = 10}, {.index = 2, .delay = 20}, {.index = 3, .delay = 30}}, {0.1, 0.2, 0.3},
       {{0, 0, 0, Red}, {1, 2, 2, Green}, {2, 3, 3, Blue}}},
      {"a delay-0 frame is still a frame", {{.delay = 0}, {.x = 0, .y = 0, .w = 2, .h = 2, .index = 2}}, {0, 0.1},
       {{1, 0, 0, Green}, {1, 3, 3, Red}}},
      {"disposal 3 puts the canvas back",
       {{.delay = 10}, {.w = 2, .h = 2, .index = 2, .disposal = 3}, {.x = 3, .y = 3, .w = 1, .h = 1, .index = 3}}, {0.1, 0.1, 0.1},
       {{1, 0, 0, Green}, {2, 0, 0, Red}, {2, 3, 3, Blue}}},
      {"disposal 2 clears the frame's area",
       {{.delay = 10, .disposal = 2}, {.x = 0, .y = 0, .w = 1, .h = 1, .index = 2}}, {0.1, 0.1}, {{1, 0, 0, Green}}},
      {"a local colour table",
       {{.index = 1, .local = Palette{0x000000, 0xFFFFFF, 0x000000, 0x000000}}, {.index = 1}}, {0.1, 0.1},
       {{0, 1, 1, White}, {1, 1, 1, Red}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = gif(4, 4, c.frames);
    const auto frames = decodeAnimationFrames(bytes);
    ASSERT_EQ(frames.size(), c.delays.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_DOUBLE_EQ(frames[i].delay, c.delays[i]) << i;
      EXPECT_EQ(frames[i].image.width(), 4);
    }
    for (const auto& k : c.checks) {
      EXPECT_EQ(opaque(frames[static_cast<std::size_t>(k.frame)].image.pixel(k.x, k.y)), k.pixel)
          << "frame " << k.frame << " at " << k.x << "," << k.y;
    }
  }
  // Disposal 2: what the first frame drew outside the second one's pixel is gone.
  const auto cleared = decodeAnimationFrames(gif(4, 4, {{.delay = 10, .disposal = 2}, {.w = 1, .h = 1, .index = 2}}));
  ASSERT_EQ(cleared.size(), 2u);
  EXPECT_NE(opaque(cleared[1].image.pixel(3, 3)), Red);
}

TEST(BitmapOps, GifScanReadsEachImagesControlAndStopsAtACut) {
  const auto whole = gif(4, 4, {{.delay = 0, .disposal = 2}, {.x = 1, .y = 2, .w = 2, .h = 1, .delay = 7, .disposal = 3,
                                                                .local = Palette{}}});
  const auto info = scanGif(whole);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->complete);
  ASSERT_EQ(info->images.size(), 2u);
  EXPECT_EQ(info->images[0].delay, 0);
  EXPECT_EQ(info->images[0].disposal, 2);
  EXPECT_FALSE(info->images[0].localTable);
  EXPECT_EQ(info->images[1].delay, 7);
  EXPECT_EQ(info->images[1].disposal, 3);
  EXPECT_TRUE(info->images[1].localTable);
  EXPECT_EQ(info->images[1].left, 1);
  EXPECT_EQ(info->images[1].height, 1);
  for (std::size_t keep = 0; keep < whole.size(); ++keep) {
    const auto cut = scanGif(std::span(whole.data(), keep));
    if (keep < 6) {
      EXPECT_FALSE(cut);
    } else {
      ASSERT_TRUE(cut);
      EXPECT_FALSE(cut->complete);
      EXPECT_LE(cut->images.size(), 2u);
    }
  }
}

TEST(BitmapOps, CutOrForeignBytesEndCleanly) {
  const auto whole = gif(4, 4, {{.delay = 10}, {.index = 2}, {.index = 3}});
  for (std::size_t keep : {whole.size() - 1, whole.size() / 2, std::size_t{40}, std::size_t{13}, std::size_t{3}, std::size_t{0}}) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
    const auto frames = decodeAnimationFrames(cut);
    EXPECT_LE(frames.size(), 3u) << keep;
    for (const auto& f : frames) EXPECT_EQ(f.image.width(), 4);
  }
  const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  EXPECT_TRUE(decodeAnimationFrames(junk).empty());
  EXPECT_FALSE(decodeOriented(junk).has_value());
}

// A stored 4×2 picture with one red pixel at its top-left corner.
Bitmap marked() {
  Bitmap b(4, 2);
  b.fill(0xFFFFFFFF);
  b.setPixel(0, 0, Red);
  return b;
}

TEST(BitmapOps, UprightResizeTurnsByOrientation) {
  struct Case {
    ImageOrientation orientation;
    Size size;           // asked for, and what comes out
    int redX, redY;      // where the marker lands
  };
  const Case cases[] = {
      {ImageOrientation::Up, {4, 2}, 0, 0},
      {ImageOrientation::Down, {4, 2}, 3, 1},
      {ImageOrientation::Right, {2, 4}, 1, 0},  // turned clockwise: top-left goes to top-right
      {ImageOrientation::Left, {2, 4}, 0, 3},
      {ImageOrientation::UpMirrored, {4, 2}, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    const Bitmap out = resizeUpright(marked(), c.orientation, c.size);
    ASSERT_EQ(out.width(), c.size.width);
    ASSERT_EQ(out.height(), c.size.height);
    EXPECT_EQ(opaque(out.pixel(c.redX, c.redY)), Red);
  }
  // A picture stored sideways, resized to 100 × 50, comes out upright at exactly that size.
  const Bitmap asked = resizeUpright(Bitmap(50, 100), ImageOrientation::Right, {100, 50});
  EXPECT_EQ(asked.width(), 100);
  EXPECT_EQ(asked.height(), 50);
}

TEST(BitmapOps, FitAndFillKeepProportions) {
  struct Case {
    Size picture;
    Size bounds;
    ContentMode mode;
    std::optional<Size> size;
  };
  const Case cases[] = {
      {{200, 100}, {100, 100}, ContentMode::ScaleAspectFit, Size{100, 50}},
      {{200, 100}, {100, 100}, ContentMode::ScaleAspectFill, Size{200, 100}},
      {{100, 400}, {200, 200}, ContentMode::ScaleAspectFit, Size{50, 200}},
      {{100, 400}, {200, 200}, ContentMode::ScaleAspectFill, Size{200, 800}},
      {{200, 100}, {100, 100}, ContentMode::Center, std::nullopt},  // no exception: nothing
      {{0, 100}, {100, 100}, ContentMode::ScaleAspectFit, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(aspectSize(c.picture, c.bounds, c.mode), c.size) << static_cast<int>(c.mode);
  // The turned picture's upright size decides: 50 × 100 stored, turned right, is 100 wide.
  const auto fitted = resizeAspect(Bitmap(50, 100), ImageOrientation::Right, {100, 100}, ContentMode::ScaleAspectFit);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->width(), 100);
  EXPECT_EQ(fitted->height(), 50);
}

TEST(BitmapOps, CopiesChangeOnlyWhatTheySay) {
  Bitmap red(10, 10);
  red.fill(Red);
  const Bitmap part = crop(red, Rect::make(8, 8, 5, 5));
  EXPECT_EQ(part.width(), 2);
  EXPECT_TRUE(crop(red, Rect::make(20, 20, 5, 5)).empty());
  EXPECT_EQ(multiplyAlpha(red, 0.5).pixel(3, 3), 0xFF000080u);
  EXPECT_EQ(greyCopy(red).pixel(3, 3), 0x4C4C4CFFu);
  const Bitmap round = roundedCorners(red, 4);
  EXPECT_EQ(round.pixel(0, 0) & 0xFF, 0u);
  EXPECT_EQ(round.pixel(5, 5), Red);
  EXPECT_EQ(red.pixel(0, 0), Red) << "the source is untouched";

  Bitmap noisy(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) noisy.setPixel(x, y, (std::uint32_t((x * 37 + y * 91) & 0xFF) << 24) | (std::uint32_t(y * 4) << 16) | 0xFF);
  }
  const auto half = encodeJpeg(noisy, 0.5), full = encodeJpeg(noisy, 1.0);
  ASSERT_TRUE(half && full);
  EXPECT_LT(half->size(), full->size());
  const auto back = decodeOriented(std::span(reinterpret_cast<const std::uint8_t*>(half->data()), half->size()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels.width(), 64);
  EXPECT_EQ(back->orientation, ImageOrientation::Up);
}

}  // namespace
}  // namespace zorva::ui
