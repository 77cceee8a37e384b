// A buddy's news as the buddy list shows it: 小明's row shows the portrait the service tells; 小红
// changes her signature and 小明 moves into another channel while the account is signed in, and
// their rows say so at once; 小明 sets a new portrait, which the next start fetches. 小红 changes
// her signature again while the account is away: the next login is told that she changed, and her
// row shows the signature that login brings.
#include <algorithm>
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::journeys {
namespace {

class BuddyChangesJourney : public Journey {
 protected:
  // Whether the row showing `who` shows a picture that is not the default face.
  bool showsOwnPortrait(std::string_view who) const {
    const auto images = rowImages(who);
    return std::find(images.begin(), images.end(), std::string()) != images.end() &&
           std::find(images.begin(), images.end(), std::string("male_zorva_bear.png")) == images.end();
  }
  // The world where 小明 has his new portrait and 小红 changed her signature before the program started.
  static void changedBefore(localpeers::EmbeddedWorld& world) {
    world.buddies().changePortrait(1001, world.portraitAddress(2));
    world.buddies().changeSignature(1002, "明天见");
  }
};

TEST_F(BuddyChangesJourney, ChangedSignatureChannelAndPortraitShowAChangeWhileAwayIsToldAtTheNextLogin) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(openFriendGroupUntil("小明"));
  ASSERT_TRUE(waitForWorld("portraits asked of"));
  ASSERT_TRUE(waitUntil([&] { return showsOwnPortrait("小明"); }, "小明's portrait in his row"));
  ASSERT_TRUE(scrollUntil("唱歌的来"));  // 小红's signature in her row
  world().buddies().changeSignature(1002, "今晚不见不散");
  ASSERT_TRUE(waitForWorld("record of 1002 changed: signature 今晚不见不散"));
  ASSERT_TRUE(waitFor("今晚不见不散"));
  EXPECT_TRUE(rowHolds("今晚不见不散", "小红"));
  EXPECT_FALSE(shows("唱歌的来"));

  // 小明 sets a new portrait (the program stores its address; his row changes at the next start),
  // then moves into another channel: his row shows the move, and with it the program has taken the
  // portrait notice that came before it on the link.
  ASSERT_TRUE(scrollUntil("     语音大厅"));  // the channel 小明 is in
  world().buddies().changePortrait(1001, world().portraitAddress(2));
  ASSERT_TRUE(waitForWorld("portrait of 1001 changed to " + world().portraitAddress(2)));
  world().buddies().moveToChannel(1001, 87004, "午夜K歌房");
  ASSERT_TRUE(waitForWorld("buddy 1001 moved into channel 87004 午夜K歌房"));
  ASSERT_TRUE(waitFor("     午夜K歌房"));
  EXPECT_TRUE(rowHolds("     午夜K歌房", "小明"));
  endProgram();

  // Away, 小红 changed her signature again: the login is told, and the list shows her record as the
  // login brings it.
  startProgram(Start{.login = false, .worldBefore = changedBefore});
  ASSERT_TRUE(waitForWorld("told 10001 at login: details of 1002 changed"));
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(waitForFriendGroup("家人 ("));
  ASSERT_TRUE(openFriendGroupUntil("明天见"));  // 小红's signature as the login brings it
  EXPECT_TRUE(rowHolds("明天见", "小红"));
  // 小明's row shows the portrait he changed to: the program fetched it from the world.
  ASSERT_TRUE(scrollUntil("小明"));
  ASSERT_TRUE(waitUntil(
      [&] { return world().chatMedia() && world().chatMedia()->downloads(localpeers::EmbeddedWorld::portraitFile(2)) > 0; },
      "小明's new portrait fetched"));
  ASSERT_TRUE(waitUntil([&] { return showsOwnPortrait("小明"); }, "小明's new portrait in his row"));
}

}  // namespace
}  // namespace zorva::journeys
