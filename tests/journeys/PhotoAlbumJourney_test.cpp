// 小明's album from his profile: a tap on a picture's state opens the album at that picture, and
// "下一张" walks the three pictures round, each with its review state (none for the approved one).
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class PhotoAlbumJourney : public Journey {};

TEST_F(PhotoAlbumJourney, NextWalksThePicturesRound) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(scrollToAndTap("我的Z友 (", true));
  ASSERT_TRUE(scrollUntil("小明"));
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

}  // namespace
}  // namespace zorva::journeys
