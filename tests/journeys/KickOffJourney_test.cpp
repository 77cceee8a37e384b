// The same account signs in on another device: the prompt says so over the tabs, and "重新登录"
// signs this client in again; the window's close then ends the program.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class KickOffJourney : public Journey {};

TEST_F(KickOffJourney, SignedInElsewhereThenSignedInAgain) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(world().signInElsewhere(10001));
  ASSERT_TRUE(waitFor("你已经在其他地方登录"));
  ASSERT_TRUE(shows("切换帐号"));
  ASSERT_TRUE(shows("退出"));
  ASSERT_TRUE(tap("重新登录"));
  ASSERT_TRUE(waitUntilGone("你已经在其他地方登录"));
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitForFriendGroup("家人 ("));
}

}  // namespace
}  // namespace zorva::journeys
