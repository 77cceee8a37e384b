// A call the world's user ends: 1001 calls, the call is taken; a few seconds in, the service renews
// the call's media servers and the call goes on; when 1001's talk time is over he hangs up, and the
// call screen tells the call's end and its length; once its end's tone has played out, no sound
// device runs.
#include <cstdlib>
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class CallHangUpJourney : public Journey {
 protected:
  // 1001 calls 3 s after the login and hangs up 10 s after the call is taken.
  CallHangUpJourney() {
    ::setenv("ZORVA_WORLD_CALL_AFTER", "3", 1);
    ::setenv("ZORVA_WORLD_CALL_HANGUP", "10", 1);
  }
  ~CallHangUpJourney() override {
    ::unsetenv("ZORVA_WORLD_CALL_AFTER");
    ::unsetenv("ZORVA_WORLD_CALL_HANGUP");
  }
};

TEST_F(CallHangUpJourney, RenewedMediaServersKeepTheCallThenTheCallersHangUpEndsIt) {
  // The call may ring before the home tabs are touched (a loaded machine takes seconds to log in).
  startProgram();
  ASSERT_NO_FATAL_FAILURE(logInOnly("10001"));
  ASSERT_NO_FATAL_FAILURE(answerTheWorldsCall());
  ASSERT_TRUE(waitForWorld("media servers of the call with 1001 renewed"));
  ASSERT_TRUE(shows("正在通话中"));
  ASSERT_TRUE(shows("挂断"));
  // The call goes on over the renewed servers: the world has not seen it end.
  ASSERT_TRUE(waitForWorld("call with 1001 hung up by the world"));
  // The program took its leave only after the world's hang-up (it tells the service it left).
  for (const auto& deed : world().deeds()) {
    if (deed.find("call with 1001 hung up by the world") != std::string::npos) break;
    EXPECT_EQ(deed.find("call with 1001 ended by the client"), std::string::npos) << "the call ended before the hang-up";
  }
  ASSERT_TRUE(waitFor("通话结束"));
  ASSERT_TRUE(waitFor("通话时长 ", kDefaultLimit, true));
  EXPECT_FALSE(shows("挂断"));
  // The busy tone of the call's end plays out, and then nothing of the sound runs any more.
  ASSERT_TRUE(waitUntil([&] { return soundDevicesRunning() == 0; }, "no sound device running after the call"));
}

}  // namespace
}  // namespace zorva::journeys
