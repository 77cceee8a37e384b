// A picture removed from the own album leaves the own profile: from the Me tab, the own profile's
// strip opens the album at the picture under review, 删除 and 确定 remove it, and once the service
// has taken the removal ("删除照片成功"), the profile's strip shows the two pictures the service kept
// and each of its places opens the album at that very picture. Opened again, the profile asks the
// service, which lists the same two.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class OwnAlbumRemovalJourney : public Journey {};

TEST_F(OwnAlbumRemovalJourney, TheStripShowsWhatTheServiceKept) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("晓风"));
  ASSERT_TRUE(tap("晓风"));
  ASSERT_TRUE(waitForWorld("pictures asked of 1 users"));
  // The own album: 37 approved, 39 under review, 42 rejected.
  ASSERT_TRUE(waitUntil([&] { return shows("审核中") && shows("未通过"); }, "the strip's three pictures"));

  // The picture under review, removed from the album its place opened.
  ASSERT_TRUE(tap("审核中"));
  ASSERT_TRUE(waitUntil([&] { return screenTitle() == "相册"; }, "the own album"));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("审核中"); }, "the album at the picture under review"));
  ASSERT_TRUE(waitUntilTappable("删除"));
  ASSERT_TRUE(tap("删除"));
  ASSERT_TRUE(waitFor("确定删除该照片？"));
  ASSERT_TRUE(pressAlertButton("确定"));
  ASSERT_TRUE(waitForWorld("picture 39 removed from the own album"));
  ASSERT_TRUE(waitFor("删除照片成功"));

  // Back on the profile: the strip has the two pictures the service kept, nothing under review.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntil([&] { return screenTitle() != "相册"; }, "back on the profile"));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("未通过") && !shows("审核中"); }, "the strip without the removed picture"))
      << screenTexts();

  // The rejected picture's place opens the album at the rejected picture, not at another one.
  ASSERT_TRUE(tap("未通过"));
  ASSERT_TRUE(waitUntil([&] { return screenTitle() == "相册"; }, "the own album again"));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("未通过"); }, "the album at the rejected picture")) << screenTexts();
  EXPECT_FALSE(shows("审核中"));

  // Opened again, the profile shows what the service lists now: the same two.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntil([&] { return screenTitle() != "相册"; }, "back on the profile"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("晓风"));
  ASSERT_TRUE(tap("晓风"));
  ASSERT_TRUE(waitForWorld("pictures asked of 1 users"));
  ASSERT_TRUE(waitUntil([&] { return showsInFront("未通过"); }, "the strip as the service lists it"));
  EXPECT_FALSE(shows("审核中"));
}

}  // namespace
}  // namespace zorva::journeys
