// A guest on the recordings page: the latest recordings show, but the microphone button offers the
// login sheet instead of the perform panel; its "登录" opens the login screen.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class GuestRecordingsJourney : public Journey {};

TEST_F(GuestRecordingsJourney, TheMicrophoneButtonOffersTheLogin) {
  startProgram(Start{.login = false});
  ASSERT_TRUE(tap("先随便看看"));
  ASSERT_NO_FATAL_FAILURE(waitForGuestSignIn());
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(tapImage("icon_yuyin_huiyin.png"));
  ASSERT_TRUE(tap("最新录音"));
  ASSERT_TRUE(waitFor("[经典] 童年"));

  ASSERT_TRUE(tapImage("bg_huiyin_top_by"));  // the microphone button of the title bar
  ASSERT_TRUE(waitFor("此功能需要登录后使用"));
  EXPECT_FALSE(shows("开始表演"));
  ASSERT_TRUE(tap("登录"));
  ASSERT_TRUE(waitUntilGone("此功能需要登录后使用"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  EXPECT_TRUE(shows("帐号/手机号")) << screenTexts();
}

}  // namespace
}  // namespace zorva::journeys
