// The first start on a fresh home, as the run command starts it: the guide first, then the login as
// the demo account and the buddy tab with its friend groups; the next start on the same home signs
// in by itself; a start with the login screen signs in by the number bound to the account.
#include "tests/journeys/Journey.h"

#include "foundation/device/DeviceInfo.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::journeys {
namespace {

class FirstStartJourney : public Journey {};

TEST_F(FirstStartJourney, GuideLoginThenSignedInAgainThenByTheBoundNumber) {
  // As the run command starts it on a fresh home: the guide over the tabs comes first, the login
  // screen asked for waits behind it; the guide's login button opens the login screen.
  startProgram(Start{.passGuide = false});
  ASSERT_TRUE(waitFor("先随便看看"));
  EXPECT_TRUE(shows("欢迎使用手机Zorva", true));
  EXPECT_FALSE(shows("忘记密码？")) << "the login screen before the guide was seen";
  ASSERT_TRUE(tap("登录"));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  // The login the service received carries this machine's own id, not a text every install shares.
  std::vector<std::string> ids;
  for (const auto& envelope : world().peers().service().received())
    if (envelope.uri() == pb::ZProto_TypeLoginReq) ids.push_back(envelope.loginreq().imei());
  ASSERT_FALSE(ids.empty());
  for (const auto& id : ids) EXPECT_EQ(id, Utils::getMacAddress());
  endProgram();

  // The next start, without the login screen: the saved account signs in by itself.
  startProgram(Start{.login = false});
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(waitForFriendGroup("家人 ("));
  EXPECT_FALSE(shows("先随便看看"));
  endProgram();

  // As the run command starts it: the login screen; the bound number signs in to the same account.
  startProgram();
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("13800000000"));
}

}  // namespace
}  // namespace zorva::journeys
