// A newer version on the update host: at the start the client fetches the update file and asks the
// person to update; declined, the Me tab keeps a "new" mark. (The world names the version it is
// told to, ZORVA_WORLD_UPDATE_VERSION, as a deployment's update host would.)
#include <cstdlib>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::journeys {
namespace {

class UpdateFileJourney : public Journey {
 protected:
  void SetUp() override { ::setenv("ZORVA_WORLD_UPDATE_VERSION", "2.3.0", 1); }
  void TearDown() override {
    endProgram();
    ::unsetenv("ZORVA_WORLD_UPDATE_VERSION");
  }
};

TEST_F(UpdateFileJourney, ANewerVersionIsOfferedAndMarkedWhenDeclined) {
  ASSERT_NO_FATAL_FAILURE(startProgram(Start{.login = false}));
  ASSERT_TRUE(waitFor("最新版本v2.3.0,请你更新"));
  ASSERT_NE(world().chatMedia(), nullptr);
  EXPECT_GE(world().chatMedia()->downloads(localpeers::EmbeddedWorld::kUpdateFileName), 1);
  ASSERT_TRUE(pressAlertButton("取消"));
  ASSERT_TRUE(waitUntilGone("最新版本v2.3.0,请你更新"));
  ASSERT_TRUE(waitUntil([&] { return tabBadge("我的设置") == "new"; }, "the Me tab's new-version mark"));
}

}  // namespace
}  // namespace zorva::journeys
