// Calls that are not taken: the called user refuses (the person leaves a voice message instead),
// the line is busy, the user is out of service; each ending says why and leaves its record in the
// chat.
#include <cstdlib>

#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class CallAnswersJourney : public Journey {
 protected:
  // The client's first three calls: refused, a busy line, out of service.
  CallAnswersJourney() { ::setenv("ZORVA_WORLD_CALL_ANSWERS", "refuse,busy,away", 1); }
  ~CallAnswersJourney() override { ::unsetenv("ZORVA_WORLD_CALL_ANSWERS"); }

  // From 小明's chat: the call button, the world's answer and what the call screen then reads.
  void callAndRead(std::string_view worldAnswer, std::string_view reads) {
    ASSERT_TRUE(waitUntilTappable("按住 说话"));
    ASSERT_TRUE(tapImage("icon_conv_call.png"));
    ASSERT_TRUE(waitForWorld("call to 1001"));
    ASSERT_TRUE(waitForWorld(worldAnswer));
    ASSERT_TRUE(waitFor(reads));
    EXPECT_FALSE(shows("正在通话中"));
  }
};

TEST_F(CallAnswersJourney, RefusedBusyAndOutOfServiceEachSayWhy) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  // His friend group opens, and his row takes the tap (a tap while the list reloads for a presence
  // change may miss either).
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!shows("小明") && scrollToAndTap("我的Z友 (", true))
      (void)scrollUntil("小明", 4);
    if (shows("小明") && tap("小明")) break;
  }

  // Refused: the screen offers to close or to leave a voice message, which opens the chat.
  ASSERT_NO_FATAL_FAILURE(callAndRead("call to 1001 refused", "对方正忙，请稍后再拨"));
  ASSERT_TRUE(shows("关闭"));
  ASSERT_TRUE(tap("语音留言"));
  ASSERT_TRUE(waitUntilGone("对方正忙，请稍后再拨"));
  ASSERT_TRUE(waitUntilTappable("按住 说话"));
  EXPECT_NE(screenTitle().find("小明"), std::string::npos) << "the chat's header reads \"" << screenTitle() << "\"";
  ASSERT_TRUE(waitFor("无人接听", kDefaultLimit, true));

  // A busy line.
  ASSERT_NO_FATAL_FAILURE(callAndRead("call to 1001 busy", "对方正在通话"));
  EXPECT_FALSE(shows("语音留言"));
  ASSERT_TRUE(tap("关闭"));
  ASSERT_TRUE(waitUntilGone("对方正在通话"));
  ASSERT_TRUE(waitFor("对方占线", kDefaultLimit, true));

  // Out of service.
  ASSERT_NO_FATAL_FAILURE(callAndRead("call to 1001 out of service", "对方不在服务区"));
  ASSERT_TRUE(tap("关闭"));
  ASSERT_TRUE(waitUntilGone("对方不在服务区"));
  ASSERT_TRUE(waitFor("未接通", kDefaultLimit, true));
}

}  // namespace
}  // namespace zorva::journeys
