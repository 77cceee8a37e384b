// The generated artwork, checked by its pixels: stretchable backgrounds keep their caps, icons sit
// inside their boxes, smileys are coloured pictures rather than missing-glyph boxes, and portraits
// show a user's initials on the user's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Portrait.h"
#include "platform/ui/Style.h"
#include "platform/ui/qt/Renderer.h"
#include "tests/support/TempDir.h"

namespace zorva::ui {
namespace {

namespace fs = std::filesystem;

const fs::path kData = ZORVA_TEST_DATA_DIR;
const fs::path kArt = ZORVA_TEST_ART_DIR;

struct ArtRgba {
  int r, g, b, a;
};
ArtRgba channels(std::uint32_t pixel) {
  return {int(pixel >> 24), int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)};
}
bool near(std::uint32_t x, std::uint32_t y, int tolerance = 6) {
  const ArtRgba a = channels(x), b = channels(y);
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}
// A pixel over white, as the renderer leaves it.
std::uint32_t overWhite(std::uint32_t pixel) {
  const ArtRgba p = channels(pixel);
  const auto mix = [&](int c) { return static_cast<std::uint32_t>((c * p.a + 255 * (255 - p.a) + 127) / 255); };
  return (mix(p.r) << 24) | (mix(p.g) << 16) | (mix(p.b) << 8) | 0xffu;
}

class ArtworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppFolders::setShared(std::make_shared<AppFolders>(home_.path(), kData, kArt));
    Image::clearCache();
  }
  void TearDown() override {
    Image::setDisplayScale(1);
    AppFolders::setShared(nullptr);
    Image::clearCache();
  }
  zorva::test::TempDir home_;
};

TEST_F(ArtworkTest, StretchableBackgroundsKeepTheirCapsAtThreeWidths) {
  // Caps as the screens set them.
  struct Case {
    const char* name;
    int leftCap, topCap;
  } const cases[] = {
      {"btn_login_denglu.png", 12, 0},      {"bg_setting_input36.png", 8, 8}, {"btn_login_yanzheng.png", 8, 4},
      {"icon_conv_leftbubble.png", 19, 28}, {"icon_conv_rightbubble.png", 19, 28},
      {"bg_login_selectuser_top.png", 12, 0}, {"bg_channel_maixu.png", 8, 8},
  };
  for (const double scale : {1.0, 2.0}) {
    Image::setDisplayScale(scale);
    for (const auto& c : cases) {
      const auto image = Image::named(c.name);
      ASSERT_TRUE(image && !image->isPlaceholder()) << c.name;
      const auto stretched = image->stretchable(c.leftCap, c.topCap);
      const Bitmap& source = image->bitmap();
      const int sourceWidth = source.width();
      const int rightCap = static_cast<int>((image->size().width - c.leftCap - 1) * scale);
      // A picture's right cap runs to its far edge, so it stretches from its own width up.
      const double natural = image->size().width;
      for (const double width : {natural, natural + 41, 2 * natural + 13}) {
        SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale) + ", " + std::to_string(width) + " wide");
        const double height = image->size().height + (c.topCap > 0 ? 30 : 0);
        Canvas canvas;
        canvas.drawImage(stretched, Rect::make(0, 0, width, height));
        const Bitmap drawn = renderCanvas(canvas, Size{width, height}, scale);
        const int drawnWidth = drawn.width();
        // Rows of the top cap (all rows when only the width stretches) keep both caps' pixels.
        const int rows = c.topCap > 0 ? static_cast<int>(c.topCap * scale) : source.height();
        for (int y = 1; y < rows - 1; y += 3) {
          for (int x = 0; x < static_cast<int>(c.leftCap * scale) - 1; ++x) {
            ASSERT_TRUE(near(drawn.pixel(x, y), overWhite(source.pixel(x, y)))) << "left cap at " << x << "," << y;
          }
          for (int k = 1; k < rightCap - 1; ++k) {
            ASSERT_TRUE(near(drawn.pixel(drawnWidth - k, y), overWhite(source.pixel(sourceWidth - k, y))))
                << "right cap " << k << " from the end, row " << y;
          }
          // The stretched middle repeats one column.
          const int middle = static_cast<int>(c.leftCap * scale) + 2;
          ASSERT_TRUE(near(drawn.pixel(middle, y), drawn.pixel(drawnWidth / 2, y), 2)) << "middle, row " << y;
        }
      }
    }
  }
}

TEST_F(ArtworkTest, IconsAreDrawnWholeAndCentredInsideTheirBoxes) {
  const char* const icons[] = {"icon_login_wrong.png", "icon_tab_yuyin_on.png", "ui_cell_check.png",
                               "ui_cell_disclosure.png", "icon_channel_maixu_r.png", "icon_call_daru.png",
                               "icon_channel_alert.png", "icon_conv_smiley.png", "icon_selfsetting_fx.png",
                               "icon_channel_shoucang.png"};
  for (const double scale : {1.0, 2.0}) {
    Image::setDisplayScale(scale);
    for (const char* name : icons) {
      SCOPED_TRACE(std::string(name) + " at scale " + std::to_string(scale));
      const auto image = Image::named(name);
      ASSERT_TRUE(image && !image->isPlaceholder());
      const Bitmap& pixels = image->bitmap();
      const int w = pixels.width(), h = pixels.height();
      int left = w, right = -1, top = h, bottom = -1;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          if ((pixels.pixel(x, y) & 0xff) < 128) continue;
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
      ASSERT_GE(right, 0) << "nothing drawn";
      // Inside: no solid ink on the outermost pixels, where a clipped glyph would show.
      EXPECT_GT(left, 0);
      EXPECT_GT(top, 0);
      EXPECT_LT(right, w - 1);
      EXPECT_LT(bottom, h - 1);
      // Not a speck, and centred to within a tenth of the box.
      EXPECT_GE(std::max(right - left + 1, bottom - top + 1), std::min(w, h) / 3);
      EXPECT_NEAR((left + right + 1) / 2.0, w / 2.0, std::max(1.5, w / 10.0));
      EXPECT_NEAR((top + bottom + 1) / 2.0, h / 2.0, std::max(1.5, h / 10.0));
    }
  }
}

// The title bar's right-hand buttons: each icon, drawn on its button over the bar's blue, stands
// out from what is around it (a contrast of at least 3 to 1).
TEST_F(ArtworkTest, TitleBarButtonIconsStandOutFromTheirButtons) {
  const auto luminance = [](std::uint32_t pixel) {
    const ArtRgba p = channels(pixel);
    const auto linear = [](int c) {
      const double v = c / 255.0;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
  };
  struct Case {
    const char* icon;
    const char* button;
  } const cases[] = {{"icon_huiyin_top_shouting.png", "bg_common_right_btn.png"},
                     {"icon_huiyin_top_by.png", "bg_huiyin_top_by.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icon);
    const auto icon = Image::named(c.icon);
    const auto button = Image::named(c.button);
    ASSERT_TRUE(icon && !icon->isPlaceholder() && button && !button->isPlaceholder());
    const Size size{50, 30};
    const Rect iconRect = Rect::make((size.width - icon->size().width) / 2, (size.height - icon->size().height) / 2,
                                     icon->size().width, icon->size().height);
    Canvas canvas;
    canvas.fillRect(Rect::make(0, 0, size.width, size.height), style::color::brand);
    canvas.drawImage(button->stretchable(8, 8), Rect::make(0, 0, size.width, size.height));
    canvas.drawImage(icon, iconRect);
    const Bitmap drawn = renderCanvas(canvas, size, 1);
    // The icon's ink against the button beside it.
    const Bitmap& ink = icon->bitmap();
    double inkSum = 0;
    int inkCount = 0;
    for (int y = 0; y < ink.height(); ++y) {
      for (int x = 0; x < ink.width(); ++x) {
        if ((ink.pixel(x, y) & 0xff) < 200) continue;
        inkSum += luminance(drawn.pixel(static_cast<int>(iconRect.origin.x) + x, static_cast<int>(iconRect.origin.y) + y));
        ++inkCount;
      }
    }
    ASSERT_GT(inkCount, 0);
    const double inkLight = inkSum / inkCount;
    const double around = luminance(drawn.pixel(4, static_cast<int>(size.height / 2)));
    const double contrast = (std::max(inkLight, around) + 0.05) / (std::min(inkLight, around) + 0.05);
    EXPECT_GE(contrast, 3.0);
  }
}

// The pictures shown until a person's or a channel's own is loaded sit on white rows and cards:
// most of each is seen there.
TEST_F(ArtworkTest, StandInPortraitsShowOnAWhiteRow) {
  for (const char* name : {"bg_huiyin_face30.png", "icon_conv_qun_face.png", "icon_conv_qun_logo.png",
                           "icon_channel_pindao_default.png", "icon_huiyin_maipian.png"}) {
    SCOPED_TRACE(name);
    const auto image = Image::named(name);
    ASSERT_TRUE(image && !image->isPlaceholder());
    const Bitmap& pixels = image->bitmap();
    int seen = 0;
    for (int y = 0; y < pixels.height(); ++y)
      for (int x = 0; x < pixels.width(); ++x) seen += !near(overWhite(pixels.pixel(x, y)), 0xffffffffu, 24);
    EXPECT_GE(seen, pixels.width() * pixels.height() / 2);
  }
}

TEST_F(ArtworkTest, SmileysAreColouredPicturesNotMissingGlyphBoxes) {
  std::vector<std::string> smileys;
  std::ifstream manifest(kData / "ui" / "images.tsv");
  for (std::string line; std::getline(manifest, line);) {
    if (line.starts_with("{")) smileys.push_back(line.substr(0, line.find('\t')));
  }
  ASSERT_EQ(smileys.size(), 50u);
  Image::setDisplayScale(2);
  int colourful = 0;
  for (const auto& name : smileys) {
    SCOPED_TRACE(name);
    const auto image = Image::named(name);
    ASSERT_TRUE(image && !image->isPlaceholder());
    const Bitmap& pixels = image->bitmap();
    int coloured = 0, covered = 0;
    std::set<std::uint32_t> tones;
    for (int y = 0; y < pixels.height(); ++y) {
      for (int x = 0; x < pixels.width(); ++x) {
        const ArtRgba p = channels(pixels.pixel(x, y));
        if (p.a < 128) continue;
        ++covered;
        if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 60) ++coloured;
        tones.insert(static_cast<std::uint32_t>((p.r >> 5) << 6 | (p.g >> 5) << 3 | (p.b >> 5)));
      }
    }
    const int area = pixels.width() * pixels.height();
    // A missing glyph is a thin box outline in one grey; an emoji fills much of its box, shaded,
    // and in colour (a few objects, the knife or the skull, are grey by nature).
    EXPECT_GE(covered, area / 10);
    EXPECT_GE(tones.size(), 3u);
    colourful += coloured >= area / 16;
  }
  EXPECT_GE(colourful, 45);
}

TEST_F(ArtworkTest, PortraitsShowInitialsOnTheUsersColour) {
  struct Case {
    const char* nickname;
    std::uint32_t uid;
    const char* initials;
  } const cases[] = {
      {"张伟", 1001, "张"},         {"Zhang Wei", 1002, "ZW"}, {"alice", 1003, "A"},
      {"  bob smith jr", 1004, "BS"}, {"小明 Li", 1005, "小"},  {"Li 小明", 1006, "L"},
      {"", 1234, "34"},             {"\U0001F600", 7, "07"},  {"9lives", 1007, "9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nickname);
    EXPECT_EQ(portraitInitials(c.nickname, c.uid), c.initials);
  }
  std::set<std::uint32_t> colours;
  for (std::uint32_t uid = 1000; uid < 1016; ++uid) {
    const Color colour = portraitColor(uid);
    EXPECT_EQ(colour, portraitColor(uid));
    colours.insert(static_cast<std::uint32_t>(colour.red * 255) << 16 | static_cast<std::uint32_t>(colour.green * 255) << 8 |
                   static_cast<std::uint32_t>(colour.blue * 255));
  }
  EXPECT_GE(colours.size(), 4u) << "neighbouring ids get different colours";

  for (const double scale : {1.0, 2.0}) {
    Image::setDisplayScale(scale);
    const auto portrait = generatedPortrait(1002, "Zhang Wei", 40);
    EXPECT_EQ(portrait->size(), (Size{40, 40}));
    EXPECT_EQ(portrait, generatedPortrait(1002, "Zhang Wei", 40)) << "made once";
    const Bitmap& pixels = portrait->bitmap();
    ASSERT_EQ(pixels.width(), static_cast<int>(40 * scale));
    const Color expected = portraitColor(1002);
    const std::uint32_t fill = static_cast<std::uint32_t>(std::lround(expected.red * 255)) << 24 |
                               static_cast<std::uint32_t>(std::lround(expected.green * 255)) << 16 |
                               static_cast<std::uint32_t>(std::lround(expected.blue * 255)) << 8 | 0xffu;
    EXPECT_TRUE(near(pixels.pixel(static_cast<int>(4 * scale), pixels.height() / 2), fill, 2));
    // The initials are white strokes in the middle.
    int white = 0;
    for (int y = pixels.height() / 4; y < pixels.height() * 3 / 4; ++y) {
      for (int x = pixels.width() / 4; x < pixels.width() * 3 / 4; ++x) white += near(pixels.pixel(x, y), 0xffffffffu, 30);
    }
    EXPECT_GT(white, pixels.width() * pixels.height() / 40);
  }
}

// Rooms and lists bring ever new users: the generated portraits kept are the most recently used,
// not every one ever shown; one in use stays kept however many others come and go.
TEST_F(ArtworkTest, GeneratedPortraitsAreKeptForTheMostRecentlyUsedOnly) {
  Image::setDisplayScale(1.0);
  const auto first = generatedPortrait(7001, "First", 36);
  const auto used = generatedPortrait(7002, "Used", 36);
  for (std::uint32_t uid = 8000; uid < 9000; ++uid) {
    generatedPortrait(uid, "Passer-by", 36);
    if (uid % 16 == 0) {
      EXPECT_EQ(generatedPortrait(7002, "Used", 36), used) << "a portrait in use was made again";
    }
  }
  EXPECT_EQ(generatedPortrait(7002, "Used", 36), used);
  // The first was pushed out by the passers-by: made again, the same picture.
  const auto again = generatedPortrait(7001, "First", 36);
  EXPECT_NE(again, first) << "a thousand portraits and more are kept";
  EXPECT_EQ(again->bitmap().pixel(18, 4), first->bitmap().pixel(18, 4));
}

}  // namespace
}  // namespace zorva::ui
