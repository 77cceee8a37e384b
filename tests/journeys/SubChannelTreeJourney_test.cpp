// The demonstration channel's sub-channel tree: 合唱团 holds two sub-channels of its own, which its
// row's button unfolds under it and folds away again; the list pulled down asks the service for the
// tree again; a sub-channel of 合唱团 entered, the tree opens with its parent unfolded; and after the
// channel is left by the room's menu and joined again by its number (sent with the return key), the
// tree the client kept on leaving is the one it shows; left once more, the channel is swiped off the
// channels visited lately.
#include "protocol/envelope/ZProto.pb.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::journeys {
namespace {

class SubChannelTreeJourney : public Journey {
 protected:
  // Unfolds 合唱团, the one parent in the tree, until its sub-channels show: a tree answer of the
  // service that comes meanwhile draws the tree again, folded, and a person taps once more.
  ::testing::AssertionResult unfoldTheChoir() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (shows("男声部")) return ::testing::AssertionSuccess();
      if (auto tapped = tapImage("icon_channel_jia.png"); !tapped) return tapped;
      if (waitFor("男声部", std::chrono::seconds(5))) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "合唱团 never unfolded: " << screenTexts();
  }
  // Taps the sub-channel's row until the service has the user in it (a tap while the tree is drawn
  // again lands on a row that is going).
  ::testing::AssertionResult enter(std::string_view name, int sid) {
    const auto entered = "sub-channel " + std::to_string(sid) + " entered by 10001";
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (auto tapped = tap(name); !tapped) return tapped;
      if (waitForWorld(entered, std::chrono::seconds(5))) return ::testing::AssertionSuccess();
    }
    return waitForWorld(entered);
  }
};

TEST_F(SubChannelTreeJourney, NestedSubChannelsUnfoldFoldRefreshAndOutlastALeave) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheHallSignedIn());

  // The tree, asked of the service when its page opens: 合唱团's own sub-channels are folded under
  // it until its button unfolds them.
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(waitForWorld("sub-channel tree of 87001 sent to 10001"));
  ASSERT_TRUE(waitFor("合唱团"));
  ASSERT_TRUE(shows("K歌房"));
  EXPECT_FALSE(shows("男声部")) << "a parent's sub-channels start folded";
  ASSERT_TRUE(unfoldTheChoir());
  ASSERT_TRUE(waitFor("女声部"));
  ASSERT_TRUE(tapImage("icon_channel_jian.png"));
  ASSERT_TRUE(waitUntilGone("男声部"));
  EXPECT_FALSE(shows("女声部"));

  // Pulled down, the list asks the service for the tree again and shows it.
  ASSERT_TRUE(dragImage("icon_channel_jia.png", 0, 260));
  ASSERT_TRUE(waitForWorld("sub-channel tree of 87001 sent to 10001"));
  ASSERT_TRUE(waitFor("合唱团"));
  ASSERT_TRUE(waitUntil([&] { return shows("K歌房") && shows("密室"); }, "the tree again"));

  // The member page pulled down (by a member's role badge) asks the service for the members again.
  ASSERT_TRUE(tap("成员"));
  std::string badge;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const auto& image : rowImages("小雨"))
          if (image.rfind("majia_image_", 0) == 0) badge = image;
        return !badge.empty();
      },
      "小雨's row with her role badge"));
  passWorldRecord();  // the page's own ask was answered: its row shows
  ASSERT_TRUE(dragImage(badge, 0, 260));
  ASSERT_TRUE(waitForWorld("member list of 87001 sent to 10001"));
  ASSERT_TRUE(waitFor("小雨"));
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(waitFor("合唱团"));

  // Into 男声部: the tree opens with 合唱团 unfolded around the user's own sub-channel.
  ASSERT_TRUE(unfoldTheChoir());
  ASSERT_TRUE(enter("男声部", 87052));
  ASSERT_TRUE(waitFor("自由模式"));
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(waitFor("女声部"));
  ASSERT_TRUE(shows("男声部"));

  // Left by the menu and joined again: the tree is there, 合唱团 with its sub-channels.
  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  const auto quits = world().peers().service().receivedCount(pb::ZProto_TypeQuitSessionReq);
  ASSERT_TRUE(tap("退出频道"));
  ASSERT_TRUE(waitUntil([&] { return world().peers().service().receivedCount(pb::ZProto_TypeQuitSessionReq) > quits; },
                        "the service told of the leave"));
  ASSERT_TRUE(waitUntilGone("公屏"));  // back at the category's channels
  // Joined again by its short number on the search page, sent with the keyboard's return key; a
  // mistyped number first, which the service does not know.
  ASSERT_TRUE(back());
  ASSERT_TRUE(tap("查找"));
  ASSERT_TRUE(waitFor("频道号搜索"));
  ASSERT_TRUE(type("8799"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("join of 8799 by 10001 refused: no such channel"));
  ASSERT_TRUE(waitFor("频道不存在")) << screenTexts();
  ASSERT_TRUE(waitFor("频道号搜索"));
  // The notice lies over the screen until it fades: a person waits for it to go.
  ASSERT_TRUE(waitUntilGone("频道不存在"));
  ASSERT_TRUE(replaceIn("8799", "8701"));
  ASSERT_TRUE(waitFor("8701", kDefaultLimit, true));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("channel 87001 joined by 10001"));
  ASSERT_TRUE(waitFor("公屏"));
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(waitFor("合唱团"));
  ASSERT_TRUE(unfoldTheChoir());
  ASSERT_TRUE(enter("女声部", 87053));
  ASSERT_TRUE(waitFor("自由模式"));

  // Left again, the channel is a row of the channels visited lately; swiped away, it stays away.
  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  ASSERT_TRUE(tap("退出频道"));
  ASSERT_TRUE(waitUntilGone("公屏"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(tapImage("icon_channel_zjll.png"));
  ASSERT_TRUE(waitFor("语音大厅"));
  // The list redraws as the channels' counts come in, which folds an offered "删除" away again: a
  // person then swipes once more.
  bool removed = false;
  for (int swipe = 0; swipe < 5 && !removed; ++swipe) {
    ASSERT_TRUE(swipeLeft("语音大厅"));
    removed = waitFor("删除", std::chrono::seconds(3)) && tap("删除");
  }
  ASSERT_TRUE(removed) << "no swipe across the channel's row offered \"删除\" long enough to tap it";
  ASSERT_TRUE(waitFor("还没有进过频道，去频道分类里看看吧"));
  ASSERT_FALSE(shows("语音大厅"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(tapImage("icon_channel_zjll.png"));
  ASSERT_TRUE(waitFor("还没有进过频道，去频道分类里看看吧"));
  EXPECT_FALSE(shows("语音大厅")) << "a channel taken off the list came back";
}

}  // namespace
}  // namespace zorva::journeys
