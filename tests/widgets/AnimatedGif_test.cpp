// Splitting GIF files into one-frame files, and composing the frames by their disposal methods.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "tests/platform/ui/UiFixture.h"
#include "widgets/AnimatedGif.h"

namespace zorva::ui::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct FrameSpec {
  FrameSpec(std::optional<int> d, int wait = 0, int left = 0, int top = 0, std::optional<std::uint32_t> colour = std::nullopt,
            bool interlace = false)
      : disposal(d), delay(wait), x(left), y(top), localColour(colour), interlaced(interlace) {}
  std::optional<int> disposal;  // nothing: no graphic control extension
  int delay = 0;
  int x = 0, y = 0;
  std::optional<std::uint32_t> localColour;  // 0xRRGGBB of index 0 in a two-entry local table
  bool interlaced = false;
};

// A 2×2 screen; every image is one pixel of colour index 0 (the smallest LZW stream).
Bytes gif(const std::vector<FrameSpec>& frames, std::optional<std::uint32_t> globalColour = 0xFF0000,
          std::uint8_t resolutionBits = 0x70) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0,
             static_cast<std::uint8_t>(resolutionBits | (globalColour ? 0x80 : 0)), 0, 0};
  const auto table = [&](std::uint32_t c) {
    b.insert(b.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c), 0, 0, 0});
  };
  if (globalColour) table(*globalColour);
  b.insert(b.end(), {0x21, 0xFE, 3, ',', ',', ',', 0});  // a comment holding image separators
  for (const FrameSpec& f : frames) {
    if (f.disposal)
      b.insert(b.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(*f.disposal << 2), static_cast<std::uint8_t>(f.delay),
                         static_cast<std::uint8_t>(f.delay >> 8), 0, 0});
    b.insert(b.end(), {0x2C, static_cast<std::uint8_t>(f.x), 0, static_cast<std::uint8_t>(f.y), 0, 1, 0, 1, 0,
                       static_cast<std::uint8_t>((f.localColour ? 0x80 | 0x20 : 0) | (f.interlaced ? 0x40 : 0))});
    if (f.localColour) table(*f.localColour);
    b.insert(b.end(), {0x02, 0x02, 0x44, 0x01, 0x00});
  }
  b.push_back(0x3B);
  return b;
}

TEST(GifSplit, RepackagesAFrameWithItsLocalTableAsTheGlobalOne) {
  const auto frames = AnimatedGif::decodeGIF(gif({{1, 7, 1, 0, 0x00FF00, true}}));
  ASSERT_EQ(frames.size(), 1u);
  const Bytes expected = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x70 | 0x80 | 0x08, 0, 0,  // sorted, 2 colours
                          0, 0xFF, 0, 0, 0, 0,                                             // the local table
                          0x21, 0xF9, 4, 1 << 2, 7, 0, 0, 0,                               // the frame's header
                          0x2C, 1, 0, 0, 0, 1, 0, 1, 0, 0x40,                              // interlace bit only
                          0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  EXPECT_EQ(Bytes(frames[0].data.begin(), frames[0].data.end()), expected);
  EXPECT_EQ(frames[0].delay, 7);
  EXPECT_EQ(frames[0].disposalMethod, 1);
  EXPECT_EQ(frames[0].area, Rect::make(1, 0, 1, 1));
}

TEST(GifSplit, FramesWithoutControlExtensionOrGlobalTable) {
  struct Case {
    Bytes file;
    std::size_t frames;
    std::uint8_t screenPacked;  // of frame 0's file
  } cases[] = {
      {gif({{std::nullopt}}), 1, 0x70 | 0x80},                       // a still picture is one frame
      {gif({{0, 5}, {std::nullopt}}), 2, 0x70 | 0x80},
      {gif({{0, 5}}, std::nullopt), 1, 0x70},                        // no table anywhere: none claimed
      {gif({{0, 5, 0, 0, 0x0000FF}}, std::nullopt), 1, 0x70 | 0x80 | 0x08},
  };
  for (const Case& c : cases) {
    const auto frames = AnimatedGif::decodeGIF(c.file);
    ASSERT_EQ(frames.size(), c.frames);
    EXPECT_EQ(static_cast<std::uint8_t>(frames[0].data[10]), c.screenPacked);
  }
}

TEST(GifSplit, CutFilesKeepTheFramesCompletedBeforeTheCut) {
  const Bytes whole = gif({{0, 5}, {0, 5, 1, 1}, {std::nullopt, 0, 1, 0}});
  const Bytes single = gif({{0, 5}});
  const std::size_t firstEnds = single.size() - 1;  // without the trailer
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    const auto frames = AnimatedGif::decodeGIF(std::span<const std::uint8_t>(whole.data(), n));
    EXPECT_EQ(frames.size() >= 1, n >= firstEnds) << n;
    for (const auto& f : frames) EXPECT_EQ(static_cast<std::uint8_t>(f.data.back()), 0x3B);
  }
  EXPECT_EQ(AnimatedGif::decodeGIF(whole).size(), 3u);
  EXPECT_TRUE(AnimatedGif::decodeGIF(Bytes{0x47, 0x49}).empty());
}

class GifViewTest : public UiFixture {};

// A frame by its index: its file and its picture, nothing for an index past the frames or below 0.
TEST_F(GifViewTest, FramesByIndexGiveTheirFileAndPictureAndNothingOutside) {
  const auto frames = AnimatedGif::decodeGIF(gif({{0, 5}, {0, 5, 1, 1, 0x00FF00}}));
  ASSERT_EQ(frames.size(), 2u);
  for (int index : {0, 1}) {
    EXPECT_EQ(AnimatedGif::getFrameAsDataAtIndex(frames, index), frames[index].data);
    const auto picture = AnimatedGif::getFrameAsImageAtIndex(frames, index);
    ASSERT_NE(picture, nullptr) << index;
    EXPECT_EQ(picture->size(), (Size{2, 2})) << "the frame's file keeps the logical screen";
  }
  for (int outside : {2, -1}) {
    EXPECT_FALSE(AnimatedGif::getFrameAsDataAtIndex(frames, outside)) << outside;
    EXPECT_EQ(AnimatedGif::getFrameAsImageAtIndex(frames, outside), nullptr) << outside;
  }
  auto broken = frames;
  broken[1].data = "not a picture";
  EXPECT_EQ(AnimatedGif::getFrameAsImageAtIndex(broken, 1), nullptr);
}

std::uint32_t rgb(const Bitmap& b, int x, int y) { return b.pixel(x, y) >> 8; }
std::uint32_t alpha(const Bitmap& b, int x, int y) { return b.pixel(x, y) & 0xFF; }

TEST_F(GifViewTest, DelaysMakeSnapshotsAndDisposalsShapeTheCanvas) {
  // Frame 0 paints (0,0) red and is disposed to transparent; frame 1 (delay 0) paints (1,0) green,
  // kept; frame 2 paints (0,1) blue and is restored afterwards; frame 3 paints (1,1) red.
  const auto frames = AnimatedGif::decodeGIF(gif({{2, 10, 0, 0},
                                                  {1, 0, 1, 0, 0x00FF00},
                                                  {3, 20, 0, 1, 0x0000FF},
                                                  {1, 30, 1, 1}}));
  ASSERT_EQ(frames.size(), 4u);
  const auto composed = AnimatedGif::compose(frames);
  ASSERT_EQ(composed.snapshots.size(), 3u);
  EXPECT_DOUBLE_EQ(composed.duration, 0.6);
  const Bitmap& s0 = composed.snapshots[0];
  EXPECT_EQ(rgb(s0, 0, 0), 0xFF0000u);
  EXPECT_EQ(alpha(s0, 1, 1), 0u);
  const Bitmap& s1 = composed.snapshots[1];  // frame 2 with frame 1 still on the canvas
  EXPECT_EQ(alpha(s1, 0, 0), 0u);            // disposed by frame 0
  EXPECT_EQ(rgb(s1, 1, 0), 0x00FF00u);
  EXPECT_EQ(rgb(s1, 0, 1), 0x0000FFu);
  const Bitmap& s2 = composed.snapshots[2];
  EXPECT_EQ(alpha(s2, 0, 1), 0u);  // frame 2 restored away
  EXPECT_EQ(rgb(s2, 1, 0), 0x00FF00u);
  EXPECT_EQ(rgb(s2, 1, 1), 0xFF0000u);

  auto view = AnimatedGif::allocGifView(frames);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->animationImages().size(), 3u);
  EXPECT_DOUBLE_EQ(view->animationDuration(), 0.6);
  EXPECT_EQ(view->animationRepeatCount(), 0);
  EXPECT_TRUE(view->isAnimating());
  view->stopAnimating();
}

TEST_F(GifViewTest, AllDelaysZeroShowFrameZeroStillAndNoFramesGiveNoView) {
  auto view = AnimatedGif::allocGifView(AnimatedGif::decodeGIF(gif({{0, 0}, {0, 0, 1, 1}})));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->animationImages().empty());
  EXPECT_NE(view->image(), nullptr);
  EXPECT_EQ(AnimatedGif::allocGifView({}), nullptr);
  EXPECT_EQ(AnimatedGif::allocAnimationFromFile("/nonexistent/picture.gif"), nullptr);
}

}  // namespace
}  // namespace zorva::ui::test
