// One-to-one calls: 1001 calls the demo account soon after the login and the call is answered
// here; then the demo account calls 1001 from the chat (the call screen shows his portrait, as his
// row does), 1001 answers, and the call is hung up; then no sound device runs.
#include <algorithm>
#include <cstdlib>

#include "platform/ui/BitmapOps.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::journeys {
namespace {

class CallJourney : public Journey {
 protected:
  // The world's user 1001 calls once, this many seconds after the login.
  CallJourney() { ::setenv("ZORVA_WORLD_CALL_AFTER", "6", 1); }
  ~CallJourney() override { ::unsetenv("ZORVA_WORLD_CALL_AFTER"); }
};

TEST_F(CallJourney, AnswerACallThenCallOutAndHangUp) {
  // The call may ring before the home tabs are touched. The buddies write nothing of their own: a
  // recent contact's row names his channel only while no line of his waits unread.
  startProgram(Start{.worldBefore = [](localpeers::EmbeddedWorld& world) { world.buddies().stopWriting(true); }});
  ASSERT_NO_FATAL_FAILURE(logInOnly("10001"));
  ASSERT_NO_FATAL_FAILURE(answerTheWorldsCall());
  ASSERT_TRUE(tap("挂断"));
  ASSERT_TRUE(waitForWorld("call with 1001 ended by the client"));
  ASSERT_TRUE(waitUntilGone("挂断"));
  ASSERT_TRUE(tap("我的好友"));

  // 1001 is now among the recent contacts; his row tells the channel he stays in, not the call.
  ASSERT_TRUE(waitFor("     语音大厅"));
  // His row shows his portrait, fetched from the world.
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto images = rowImages("小明");
        return std::find(images.begin(), images.end(), "") != images.end();
      },
      "小明's portrait in his row"));
  ASSERT_TRUE(tap("小明"));
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(tapImage("icon_conv_call.png"));
  ASSERT_TRUE(waitForWorld("call to 1001"));
  ASSERT_TRUE(waitFor("正在通话中"));
  // His network, as the presence the buddy list holds for him tells it (the world's people online
  // sit on Wi-Fi).
  EXPECT_TRUE(waitFor("对方网络: WIFI(免费)")) << dumpViews();
  // The call screen shows the same portrait, not the default bear.
  EXPECT_FALSE(showsImage("male_zorva_bear.png") || showsImage("female_zorva_bear.png")) << dumpViews();
  EXPECT_TRUE(showsPicture(90)) << dumpViews();
  ASSERT_TRUE(tap("挂断"));
  ASSERT_TRUE(waitForWorld("call with 1001 ended by the client"));
  // Back in the chat.
  ASSERT_TRUE(waitUntilGone("挂断"));
  ASSERT_TRUE(waitUntilTappable("按住 说话"));
  EXPECT_NE(screenTitle().find("小明"), std::string::npos) << "the chat's header reads \"" << screenTitle() << "\"";
  // A call the user ended leaves nothing of the sound running once its end tone has played out.
  ASSERT_TRUE(waitUntil([&] { return soundDevicesRunning() == 0; }, "no sound device running after the call"));
}

// A call before the buddy tab was ever opened on a fresh home: the call screen asks for the
// caller's portrait itself and shows it, not the default bear, for the call.
TEST_F(CallJourney, AnIncomingCallShowsTheCallersPortraitBeforeTheBuddyTabOpens) {
  startProgram();
  ASSERT_NO_FATAL_FAILURE(logInOnly("10001"));
  ASSERT_NO_FATAL_FAILURE(answerTheWorldsCall());
  const std::string portrait = localpeers::EmbeddedWorld::portraitFile(1);
  ASSERT_TRUE(waitUntil([&] { return world().chatMedia()->downloads(portrait) > 0; }, "小明's portrait downloaded"));
  // The call screen draws the world's picture of him (100 points square).
  const auto sent = world().chatMedia()->get(portrait);
  ASSERT_TRUE(sent);
  const auto decoded = ui::decodeOriented({reinterpret_cast<const std::uint8_t*>(sent->data()), sent->size()});
  ASSERT_TRUE(decoded);
  const std::uint32_t expected =
      decoded->pixels.pixel(decoded->pixels.width() / 2, decoded->pixels.height() / 2) >> 8;
  ASSERT_TRUE(waitUntil([&] { return pictureColourOfSize(100, 100) == expected; }, "小明's portrait on the call screen"))
      << dumpViews();
  EXPECT_TRUE(showsPicture(90)) << dumpViews();
  EXPECT_FALSE(showsImage("male_zorva_bear.png") || showsImage("female_zorva_bear.png")) << dumpViews();
  EXPECT_EQ(stack().back(), "PhoneCallController") << "the buddy tab was not opened";
  ASSERT_TRUE(tap("挂断"));
  ASSERT_TRUE(waitForWorld("call with 1001 ended by the client"));
  ASSERT_TRUE(waitUntilGone("挂断"));
}

}  // namespace
}  // namespace zorva::journeys
