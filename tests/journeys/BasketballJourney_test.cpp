// A basketball game from the channel tab: the sports cell's game list (its teams stored from the
// team page), the game's channel joined from
// it by a tap on its row, the game head whose score moves as the world's live pushes arrive, the
// live text, and the channel bar with the teams and the score once the user is back at the list;
// then the service link drops, and after the login that follows the game is joined again and goes
// on in its room.
#include <string>
#include <vector>

#include "protocol/envelope/ZProto.pb.h"
#include "store/DBCenter.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::journeys {
namespace {

class BasketballJourney : public Journey {
 protected:
  // The score on screen ("h : v"), of the ones the world's game goes through; empty when none shows.
  std::string score() const {
    int home = 0, visiting = 0;
    const auto shown = [&]() -> std::string {
      const auto text = std::to_string(home) + " : " + std::to_string(visiting);
      return shows(text) ? text : std::string();
    };
    if (auto text = shown(); !text.empty()) return text;
    for (const auto& play : servicepeer::BasketballWorld::script()) {
      if (play.home == 0 && play.visiting == 0) continue;
      home += play.home;
      visiting += play.visiting;
      if (auto text = shown(); !text.empty()) return text;
    }
    return {};
  }
  // Waits until the score shown is another than the one shown now.
  ::testing::AssertionResult scoreMoves() {
    const auto before = score();
    return waitUntil([&] { return !score().empty() && score() != before; }, "a new score after " + before);
  }
};

TEST_F(BasketballJourney, GameListRoomWithLiveTextAndScoreAndTheChannelBar) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tap("劲爆体育"));
  ASSERT_TRUE(waitFor("江城猛龙 vs 海港飞鹰")) << screenTexts();
  ASSERT_TRUE(shows("球迷俱乐部"));
  // The team page came with the list: both teams are in the store's team table, under the names
  // the row shows.
  ASSERT_TRUE(waitForWorld("basketball team page asked"));
  ASSERT_TRUE(waitUntil(
      [] {
        const auto store = DBCenter::installed();
        if (!store) return false;
        const auto teams = store->mDicBasketballInfo();
        return teams.count(11) && teams.count(12) && teams.at(11).name == "江城猛龙" && teams.at(12).name == "海港飞鹰";
      },
      "the teams stored"));
  ASSERT_TRUE(shows("江城猛龙 vs 海港飞鹰"));
  auto& service = world().peers().service();
  const auto faces = service.receivedCount(pb::ZProto_TypeSessionFaceReq);
  // The world holds the crowd's count until the room has drawn all else.
  world().peers().basketball().holdCrowdCount(true);
  ASSERT_TRUE(waitForWorld("game crowd count held"));
  ASSERT_TRUE(tap("江城猛龙 vs 海港飞鹰"));

  // The service took the join of the game's channel and sub-channel; the game's room shows its own
  // tabs and the head with both teams.
  ASSERT_TRUE(waitForWorld("game 501 joined by 10001 at 88002"));
  ASSERT_TRUE(waitFor("直播间"));
  ASSERT_TRUE(shows("现场互动"));
  ASSERT_TRUE(shows("江城猛龙"));
  ASSERT_TRUE(shows("海港飞鹰"));
  ASSERT_TRUE(shows("江城猛龙 vs 海港飞鹰"));  // the channel's title: the directory has no other name for it
  ASSERT_TRUE(tap("知道了"));  // the recording guide of an account's first room leads to the text page
  ASSERT_TRUE(tap("直播间"));
  // The world pushes the game to the clients in the game's channel.
  ASSERT_TRUE(waitFor("比赛开始，猛龙率先控球"));
  // The game's crowd as the service counts it, the user among them: the room's head shows it when
  // the count comes, where the room stands.
  EXPECT_FALSE(shows("1281人在线"));
  world().peers().basketball().holdCrowdCount(false);
  ASSERT_TRUE(waitForWorld("game crowd count let go"));
  ASSERT_TRUE(waitFor("1281人在线"));
  ASSERT_TRUE(waitFor("猛龙中投命中！"));
  ASSERT_TRUE(scoreMoves());
  ASSERT_TRUE(scoreMoves());
  ASSERT_TRUE(shows("飞鹰快攻上篮得手"));
  // The game's fans in its member page; opening the room asked for the channel's face at the load
  // and again at its first appearance.
  ASSERT_TRUE(tap("现场球友"));
  ASSERT_TRUE(waitFor("看台第一排")) << screenTexts();
  EXPECT_EQ(service.receivedCount(pb::ZProto_TypeSessionFaceReq), faces + 2);
  ASSERT_TRUE(tap("直播间"));

  // Back at the grid the channel bar names the game and follows its score.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("猛龙中投命中！"));  // the room has gone: the game list again
  // The game's row in the list reads the score the channel bar below it reads, and moves with it.
  const auto rowReadsTheBar = [&] {
    const auto bar = score();
    return !bar.empty() && shows("直播中   " + bar);
  };
  ASSERT_TRUE(waitUntil(rowReadsTheBar, "the game's row with the bar's score")) << screenTexts();
  ASSERT_TRUE(scoreMoves());
  ASSERT_TRUE(waitUntil(rowReadsTheBar, "the game's row with the bar's new score")) << screenTexts();

  // The game's clock stops; the person leaves the game from the bar. The list was loaded before
  // the tip-off, yet its row reads where the game stood when he left, as the service has it.
  auto& basketball = world().peers().basketball();
  basketball.holdGame(true);
  ASSERT_TRUE(waitForWorld("game clock held"));
  const auto [home, visiting] = basketball.score();
  const std::string stood = "直播中   " + std::to_string(home) + " : " + std::to_string(visiting);
  ASSERT_TRUE(waitFor(stood)) << screenTexts();
  const auto quits = service.receivedCount(pb::ZProto_TypeQuitSessionReq);
  ASSERT_TRUE(tapImage("icon_channel_close.png"));
  ASSERT_TRUE(waitUntil([&] { return service.receivedCount(pb::ZProto_TypeQuitSessionReq) > quits; }, "the leave"));
  ASSERT_TRUE(waitUntil([&] { return !showsImage("icon_channel_close.png"); }, "the bar gone"));
  EXPECT_TRUE(shows(stood)) << screenTexts();
  EXPECT_FALSE(shows("19:30 开赛", true)) << screenTexts();
  EXPECT_FALSE(shows("-- : --", true)) << screenTexts();

  // Back into the game from its row; the game goes on.
  basketball.holdGame(false);
  ASSERT_TRUE(waitForWorld("game clock let go"));
  ASSERT_TRUE(tap("江城猛龙 vs 海港飞鹰"));
  ASSERT_TRUE(waitForWorld("game 501 joined by 10001 at 88002"));
  ASSERT_TRUE(waitFor("直播间"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntil(rowReadsTheBar, "the game's row with the bar's score again")) << screenTexts();
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("球迷俱乐部"));
  ASSERT_TRUE(waitFor("江城猛龙 vs 海港飞鹰"));
  ASSERT_TRUE(scoreMoves());

  // The link drops; the client signs in again and joins the game it was in, which goes on in its room.
  service.closeAll();
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitForWorld("game 501 joined by 10001 at 88002"));
  ASSERT_TRUE(waitFor("直播间"));
  ASSERT_TRUE(waitFor("江城猛龙"));
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const auto& line : servicepeer::BasketballWorld::lines()) {
          if (shows(line)) return true;
        }
        return false;
      },
      "the live text again"));
  ASSERT_TRUE(scoreMoves());
}

}  // namespace
}  // namespace zorva::journeys
