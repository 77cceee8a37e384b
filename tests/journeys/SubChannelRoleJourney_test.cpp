// The user's own role in one sub-channel: the demonstration channel's administrator makes the
// person the manager of K歌房, where the person sits. The member list there shows the manager's
// icon by the person's name, and while only managers may write there the person's line goes. In the
// next sub-channel, 合唱团, the person is a plain member again: the member's icon, and the same rule
// refuses the line. Back in K歌房, 我的频道's row of the channel shows the manager's icon: the own
// role there is the one in the sub-channel the person sits in.
#include "channel/room/MajiaType.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::journeys {
namespace {

using Deed = servicepeer::RoomWorld::AdminDeed;

class SubChannelRoleJourney : public Journey {
 protected:
  // The administrator does the deed; the world notes it as it tells the program, which has read
  // it before the next step: a line typed under a text rule the program has not read yet goes out.
  ::testing::AssertionResult admin(Deed deed, const std::string& noted) {
    if (!world().peers().room()->adminDoes(deed))
      return ::testing::AssertionFailure() << "nobody in the room for " << servicepeer::RoomWorld::adminDeedName(deed);
    if (auto noticed = waitForWorld(std::string("admin ") + servicepeer::RoomWorld::adminDeedName(deed) + ": " + noted);
        !noticed) {
      return noticed;
    }
    return receiveWorldSends();
  }
  // Whether the row of the member list showing the name shows the role's icon (of either gender).
  bool rowShowsRole(std::string_view name, std::int32_t role) const {
    for (const auto& image : rowImages(name)) {
      for (const std::int32_t gender : {0, 1}) {
        if (image == channel::MajiaType::getMajia24ImageName(role, gender)) return true;
      }
    }
    return false;
  }
  // Into the sub-channel by its row of the tree, and the member list of it.
  ::testing::AssertionResult enterAndListMembers(std::string_view name, int sid) {
    if (auto step = tap("子频道"); !step) return step;
    if (auto step = waitFor(name); !step) return step;
    if (auto step = tap(name); !step) return step;
    if (auto step = waitForWorld("sub-channel " + std::to_string(sid) + " entered by 10001"); !step) return step;
    // The world notes the move as it answers it: until the program has read the answer, the member
    // list it shows is the last sub-channel's (the person in it), and the move then takes it away.
    if (auto step = receiveWorldSends(); !step) return step;
    // The room shows its public text again once the service moved the person: a tap on 成员 while
    // that happens is undone, and a person taps once more.
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (auto step = tap("成员"); !step) return step;
      if (waitFor("晓风", std::chrono::seconds(5))) return ::testing::AssertionSuccess();
    }
    return waitFor("晓风");
  }
  // Types a line into the room's text field and sends it with a smiley: the field empties when
  // the line goes.
  ::testing::AssertionResult sayWithASmiley(std::string_view text) {
    if (auto step = tapInput(); !step) return step;
    if (auto step = type(text); !step) return step;
    if (auto step = tapImage("icon_conv_smiley.png"); !step) return step;
    if (auto step = tapImage("{wx.png"); !step) return step;
    const std::string held = std::string(text) + "[微笑]";
    if (auto step = waitFor(held); !step) return step;
    if (auto step = tapInput(); !step) return step;
    if (auto step = pressReturn(); !step) return step;
    return waitUntilGone(held);
  }
};

constexpr std::int32_t kSubManager = 175, kMember = 100;

TEST_F(SubChannelRoleJourney, AManagerOfOneSubChannelAndAMemberInTheNext) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheHallSignedIn());

  // K歌房: the manager's icon by the person's name, and the person writes where only managers may.
  ASSERT_TRUE(enterAndListMembers("K歌房", 87002));
  ASSERT_TRUE(admin(Deed::MakeSubManager, "10001 in 87002"));
  ASSERT_TRUE(waitUntil([&] { return rowShowsRole("晓风", kSubManager); }, "the manager's icon by 晓风"))
      << ::testing::PrintToString(rowImages("晓风"));
  ASSERT_TRUE(tap("公屏"));
  ASSERT_TRUE(admin(Deed::ManagersOnlyText, "managers only"));
  ASSERT_TRUE(sayWithASmiley("我来主持"));
  EXPECT_FALSE(shows("注意：此频道不允许发言", true)) << screenTexts();

  // 合唱团: a plain member; the same rule refuses the line, which stays in the field.
  ASSERT_TRUE(enterAndListMembers("合唱团", 87051));
  ASSERT_TRUE(waitUntil([&] { return rowShowsRole("晓风", kMember); }, "the member's icon by 晓风"))
      << ::testing::PrintToString(rowImages("晓风"));
  EXPECT_FALSE(rowShowsRole("晓风", kSubManager));
  ASSERT_TRUE(tap("公屏"));
  ASSERT_TRUE(admin(Deed::ManagersOnlyText, "managers only"));
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(type("轮到我了吗"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitFor("注意：此频道不允许发言", kDefaultLimit, true));
  EXPECT_TRUE(shows("轮到我了吗")) << "a refused line stays in the field";

  // Back in K歌房, where the member list the service sends gives the person his roles again: the
  // own role that 我的频道 shows for the channel is the one in the sub-channel he sits in, the
  // manager's, not the member's he has at the top of the channel.
  ASSERT_TRUE(enterAndListMembers("K歌房", 87002));
  // The person's own line of before shows his name on the public screen: the member list is opened
  // until it shows him with the manager's icon.
  bool listed = false;
  for (int attempt = 0; attempt < 5 && !listed; ++attempt) {
    ASSERT_TRUE(tap("成员"));
    listed = waitUntil([&] { return rowShowsRole("晓风", kSubManager); }, "the manager's icon by 晓风 again",
                       std::chrono::seconds(10));
  }
  ASSERT_TRUE(listed) << ::testing::PrintToString(rowImages("晓风"));
  ASSERT_NO_FATAL_FAILURE(backFromTheHallToTheGrid());
  // The channel bar lies over the grid's last row of cells: the person scrolls their names into view.
  ASSERT_TRUE(scrollToAndTap("我的频道"));
  ASSERT_TRUE(waitFor("深夜电台"));
  ASSERT_TRUE(waitUntil([&] { return rowShowsRole("语音大厅", kSubManager); }, "the manager's icon on 语音大厅's row"))
      << ::testing::PrintToString(rowImages("语音大厅"));
  EXPECT_FALSE(rowShowsRole("语音大厅", kMember));
}

}  // namespace
}  // namespace zorva::journeys
