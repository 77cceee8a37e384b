// 小明's album from his profile: a tap on a picture's state opens the album at that picture, and
// "下一张" walks the three pictures round, each with its review state (none for the approved one).
// The own album takes a new picture from the photo album folder: the wait overlay shows while the
// world's picture store takes it, then the album shows the picture as the store keeps it, and so
// does the strip of the profile the album was opened from.
#include <filesystem>
#include <functional>

#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SystemServices.h"
#include "platform/ui/Window.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::journeys {
namespace {

class PhotoAlbumJourney : public Journey {};

// Whether a visible image view in a window shows a picture of exactly this many pixels.
bool showsPictureSized(int width, int height) {
  if (!ui::Application::hasShared()) return false;
  std::function<bool(const ui::View&)> walk = [&](const ui::View& view) {
    if (view.hidden() || view.alpha() < 0.01) return false;
    if (const auto* image = dynamic_cast<const ui::ImageView*>(&view); image && image->image()) {
      const auto size = image->image()->size();
      if (static_cast<int>(size.width) == width && static_cast<int>(size.height) == height) return true;
    }
    for (const auto& sub : view.subviews())
      if (walk(*sub)) return true;
    return false;
  };
  for (const auto& window : ui::Application::shared().windows())
    if (walk(*window)) return true;
  return false;
}

TEST_F(PhotoAlbumJourney, NextWalksThePicturesRound) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(openFriendGroupUntil("小明"));  // his friend group opens
  ASSERT_TRUE(tapPortraitInRowOf("小明"));
  ASSERT_TRUE(waitFor("Zorva:1001"));
  ASSERT_TRUE(waitForWorld("pictures asked of 1 users"));
  ASSERT_TRUE(waitFor("审核中"));

  // The second picture's state opens the album there (the profile's strip stays under it).
  ASSERT_TRUE(tap("审核中"));
  ASSERT_TRUE(waitFor("下一张"));
  ASSERT_TRUE(waitUntil([&] { return screenTitle() == "相册"; }, "the album's title"));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("审核中"); }, "the album's 审核中"));
  ASSERT_TRUE(waitUntil([&] { return showsPicture(200); }, "the picture, downloaded"));

  ASSERT_TRUE(tap("下一张"));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("未通过"); }, "the third picture's 未通过"));
  EXPECT_FALSE(showsInFront("审核中"));

  // Round to the first, approved: no state at all.
  ASSERT_TRUE(tap("下一张"));
  ASSERT_TRUE(waitUntil([&] { return !showsInFront("未通过") && !showsInFront("审核中"); }, "the approved picture"));
  EXPECT_TRUE(showsPicture(200));

  ASSERT_TRUE(tap("下一张"));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("审核中"); }, "the second picture again"));

  // Back on the profile, the strip still shows every state.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("下一张"));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("审核中") && showsInFront("未通过"); }, "the profile's strip"));
}

TEST_F(PhotoAlbumJourney, OwnAlbumTakesAPictureFromThePhotoAlbum) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  // A picture of its own size in the photo album folder.
  std::filesystem::create_directories(ui::PhotoAlbum::folder());
  ui::Bitmap garden(300, 150);
  garden.fill(0x3C8D2FFF);
  ASSERT_TRUE(garden.savePng(ui::PhotoAlbum::folder() / "garden.png"));
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("晓风"));
  ASSERT_TRUE(tap("晓风"));
  ASSERT_TRUE(waitForWorld("pictures asked of 1 users"));
  ASSERT_TRUE(waitFor("审核中"));
  ASSERT_TRUE(tap("审核中"));
  ASSERT_TRUE(waitUntil([&] { return screenTitle() == "相册"; }, "the own album"));
  ASSERT_TRUE(waitUntilTappable("添加照片"));

  // The photo album's 取消 adds nothing.
  ASSERT_TRUE(tap("添加照片"));
  ASSERT_TRUE(waitFor("garden.png"));
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitUntilGone("garden.png"));
  ASSERT_TRUE(waitUntilTappable("添加照片"));

  // The store is slow: the overlay stays while it takes the picture.
  auto* store = world().chatMedia();
  ASSERT_NE(store, nullptr);
  store->holdAlbumUploads();
  ASSERT_TRUE(tap("添加照片"));
  ASSERT_TRUE(waitFor("garden.png"));
  ASSERT_TRUE(tap("garden.png"));
  ASSERT_TRUE(waitFor("正在上传相片"));
  store->releaseAlbumUploads();

  // The world keeps it under the id the client gave it: a new one, beside 37, 39 and 42.
  std::int32_t sent = 0;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const auto id : store->albumPictureIds(10001))
          if (id != 37 && id != 39 && id != 42) sent = id;
        return sent != 0;
      },
      "the world keeping the new album picture"));
  ASSERT_TRUE(waitForWorld("album picture " + std::to_string(sent) + " of 10001 stored"));
  const auto kept = store->albumPicture(10001, sent);
  ASSERT_TRUE(kept.has_value());
  const auto keptPicture =
      ui::Bitmap::decode({reinterpret_cast<const std::uint8_t*>(kept->data()), kept->size()});
  ASSERT_TRUE(keptPicture.has_value());
  EXPECT_EQ(keptPicture->width(), 300);
  EXPECT_EQ(keptPicture->height(), 150);

  // The overlay goes, and the album shows the new picture, under review, as the store gives it back.
  ASSERT_TRUE(waitUntilGone("正在上传相片"));
  ASSERT_TRUE(waitUntil([&] { return showsPictureSized(300, 150); }, "the new picture in the album"));
  EXPECT_TRUE(showsInFront("审核中"));

  // Back on the profile that opened the album, its strip shows the new picture beside the others,
  // under review, without opening the profile again.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("添加照片"));
  ASSERT_TRUE(waitFor("晓风"));
  ASSERT_TRUE(waitUntil([&] { return countShown("审核中") >= 2; }, "the strip with the new picture under review"));
  ASSERT_TRUE(waitUntil([&] { return showsPictureSized(300, 150); }, "the new picture in the strip"));

  // Opened again from the profile, the album still has it: the service lists it now.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "SelfSettingViewController"; }, "back on the Me tab"));
  ASSERT_TRUE(tap("晓风"));
  ASSERT_TRUE(waitForWorld("pictures asked of 1 users"));
  ASSERT_TRUE(waitUntil([&] { return countShown("审核中") >= 2; }, "the profile's strip with the new picture"));
}

}  // namespace
}  // namespace zorva::journeys
