// The channel grid's recordings entry while the grid shows: with the service's answer about the
// followed users' recordings held back the entry has no "new" mark; once the answer comes (all news
// to an account on a fresh home) the mark appears on the grid as it stands.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::journeys {
namespace {

// The recordings request of the followed users' recordings.
constexpr std::int32_t kFollowedRecordingsRequest = 5;

class RecordingsNewsMarkJourney : public Journey {};

TEST_F(RecordingsNewsMarkJourney, TheMarkFollowsTheAnswerWhileTheGridShows) {
  startProgram(Start{.worldBefore = [](localpeers::EmbeddedWorld& world) {
    world.peers().recordings().holdAnswers(kFollowedRecordingsRequest, true);
  }});
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  ASSERT_TRUE(waitForWorld("recordings answer 5 held for 10001"));
  ASSERT_TRUE(showsImage("icon_yuyin_huiyin.png"));
  EXPECT_FALSE(showsImage("icon_setting_topnew.png")) << "a mark before the service said anything";

  world().peers().recordings().holdAnswers(kFollowedRecordingsRequest, false);
  ASSERT_TRUE(waitUntil([&] { return showsImage("icon_setting_topnew.png"); }, "the recordings entry's new mark"));
  EXPECT_TRUE(shows("输入频道号进入频道")) << "still on the grid";
}

}  // namespace
}  // namespace zorva::journeys
