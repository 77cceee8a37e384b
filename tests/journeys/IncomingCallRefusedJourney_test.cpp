// 小明 calls the demo account soon after the login, in the program's second start since the process
// began (its ringing buzzes through the desktop's services of this start); the person refuses it. The world hears
// the refusal, the call screen goes at once, and the chat with 小明 keeps the refused call's record.
#include <cstdlib>

#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class IncomingCallRefusedJourney : public Journey {
 protected:
  // Late enough after the login that the login's own steps are done when it rings.
  IncomingCallRefusedJourney() { ::setenv("ZORVA_WORLD_CALL_AFTER", "6", 1); }
  ~IncomingCallRefusedJourney() override { ::unsetenv("ZORVA_WORLD_CALL_AFTER"); }
};

TEST_F(IncomingCallRefusedJourney, TheRefusedCallIsToldToTheWorldAndKeptInTheChat) {
  // The program was opened and closed once before: the call rings in its second start.
  startProgram();
  endProgram();
  // The call may ring before the home tabs are touched.
  startProgram();
  ASSERT_NO_FATAL_FAILURE(logInOnly("10001"));
  ASSERT_TRUE(waitFor("来电"));
  ASSERT_TRUE(shows("小明"));
  ASSERT_TRUE(tap("拒绝"));
  ASSERT_TRUE(waitForWorld("call of 1001 refused"));
  ASSERT_TRUE(waitUntilGone("接听"));
  EXPECT_FALSE(shows("正在通话中"));
  // 小明 is among the recent contacts now; his chat holds the refused call.
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(waitFor("     语音大厅"));
  ASSERT_TRUE(tap("小明"));
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(waitFor("挂断来电", kDefaultLimit, true));
}

}  // namespace
}  // namespace zorva::journeys
