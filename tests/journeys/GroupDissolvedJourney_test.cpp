// The group's administrator dissolves the group: the community notices say so.
#include <cstdlib>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class GroupDissolvedJourney : public Journey {
 protected:
  void SetUp() override { ::setenv("ZORVA_WORLD_GROUP_EVENTS", "dissolve@3", 1); }
  void TearDown() override {
    endProgram();
    ::unsetenv("ZORVA_WORLD_GROUP_EVENTS");
  }
};

TEST_F(GroupDissolvedJourney, TheGroupDissolved) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(waitForWorld("group 3001: dissolved"));
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(tapImage("icon_yuyin_xiaoxi.png"));  // "社区消息"
  ASSERT_TRUE(waitFor("群已被管理员解散", kDefaultLimit, true));
}

}  // namespace
}  // namespace zorva::journeys
