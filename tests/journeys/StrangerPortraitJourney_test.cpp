// A stranger found by number, 老周 (30003): his result shows his portrait, which the device keeps.
// At the next start he has a new portrait, of which the service told no one (he changed it while
// the account was away); found again, his result still shows the kept one, and his profile, opened
// from it, asks the service for his portrait, fetches the new picture and shows it.
#include <optional>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::journeys {
namespace {

constexpr std::uint32_t kStranger = 30003;

class StrangerPortraitJourney : public Journey {
 protected:
  // 老周's portrait (its version) is what the service holds when the program starts.
  static Start withPortrait(int version) {
    return Start{.worldBefore = [version](localpeers::EmbeddedWorld& world) {
      world.buddies().changePortrait(kStranger, world.portraitAddress(version));
    }};
  }
  // Finds 老周 by his number on the find page.
  void findByNumber() {
    // The row comes with the friend request the service sends after the login, among the recent
    // contacts, pushed down by the buddies who wrote since.
    ASSERT_TRUE(waitForWorld("30005 asks 10001 to be friends"));
    ASSERT_TRUE(scrollToAndTap("找到更多好友"));
    ASSERT_TRUE(tap("按Zorva号查找"));
    ASSERT_TRUE(typeInto("输入对方的Zorva号", "30003"));
    ASSERT_TRUE(tap("查找"));
    ASSERT_TRUE(waitFor("老周"));
  }
  int downloadsOf(int version) { return world().chatMedia()->downloads(localpeers::EmbeddedWorld::portraitFile(version)); }
};

TEST_F(StrangerPortraitJourney, AProfileShowsThePortraitAStrangerChangedUntold) {
  startProgram(withPortrait(1));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_NO_FATAL_FAILURE(findByNumber());
  ASSERT_TRUE(waitUntil([&] { return downloadsOf(1) > 0 && showsPicture(60); }, "老周's portrait on his result"));
  endProgram();

  startProgram(withPortrait(2));
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_NO_FATAL_FAILURE(findByNumber());
  ASSERT_TRUE(waitUntil([&] { return showsPicture(60); }, "the kept portrait on his result"));
  EXPECT_EQ(downloadsOf(2), 0) << "nothing told the program of the new portrait yet";
  ASSERT_TRUE(tapPicture(60));
  ASSERT_TRUE(waitFor("Zorva:30003"));
  ASSERT_TRUE(waitFor("老周"));
  // The profile asks for his portrait: the service tells the new address, whose picture comes.
  ASSERT_TRUE(waitForWorld("portraits asked of 1 users, 1 told"));
  ASSERT_TRUE(waitUntil([&] { return downloadsOf(2) > 0; }, "老周's new portrait fetched"));
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto shown = pictureColourOfSize(70, 70);
        return shown && *shown != defaultFaceColour(0) && *shown != defaultFaceColour(1);
      },
      "a portrait on 老周's profile"))
      << dumpViews();
  EXPECT_EQ(stack().back(), "BuddyInfoViewController");
}

}  // namespace
}  // namespace zorva::journeys
