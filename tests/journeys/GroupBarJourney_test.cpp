// The group's administrator bars the person's sends, then asks him to leave the group: the
// community notices say both, each once (the guest's login before the account's schedules nothing
// the account is told of).
#include <cstdlib>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class GroupBarJourney : public Journey {
 protected:
  void SetUp() override { ::setenv("ZORVA_WORLD_GROUP_EVENTS", "bar@3,kick@8", 1); }
  void TearDown() override {
    endProgram();
    ::unsetenv("ZORVA_WORLD_GROUP_EVENTS");
  }
};

TEST_F(GroupBarJourney, BarredThenAskedToLeave) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(waitForWorld("group 3001: sends barred"));
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(tapImage("icon_yuyin_xiaoxi.png"));  // "社区消息"
  ASSERT_TRUE(waitFor("你在该群被管理员禁言", kDefaultLimit, true));
  ASSERT_TRUE(waitForWorld("group 3001: 10001 asked to leave"));
  ASSERT_TRUE(waitFor("你已被请出该群", kDefaultLimit, true));
  // Every ban the world scheduled came before the kick it scheduled with it.
  EXPECT_EQ(countShown("你在该群被管理员禁言", true), 1);
}

}  // namespace
}  // namespace zorva::journeys
