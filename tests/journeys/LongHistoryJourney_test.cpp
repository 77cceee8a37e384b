// Long histories. The group's: a member writes more lines than the chat shows at once, and the
// open chat follows them to the last; opened again, the chat shows the latest page, and pulling
// the list down at its top brings the older lines; one of them is swiped away, another copied and
// sent on, the copy naming its writer. A buddy's: more lines than a page arrive while the chat is
// closed; the chat opens on the latest, "查看历史消息" at its top brings the first ones, and an
// answer from there goes out.
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/GroupWorld.h"

namespace zorva::journeys {
namespace {

class LongHistoryJourney : public Journey {
 protected:
  // The group's chat shows its switch, on or off.
  bool chatOpen() const { return showsImage("icon_conv_qun_kaiqi.png") || showsImage("icon_conv_qun_guanbi.png"); }
  // The group tapped in the buddy list; news growing the list above it may push the row away before
  // the finger reaches it, so the person looks for it again.
  void openTheGroup() {
    for (int attempt = 0; attempt < 5 && !chatOpen(); ++attempt) {
      if (scrollToAndTap("周末K歌群")) (void)waitUntil([&] { return chatOpen(); }, "the group's chat", std::chrono::seconds(10));
    }
    ASSERT_TRUE(waitUntil([&] { return chatOpen(); }, "the group's chat"));
  }
  static std::string line(int n) { return "第" + std::to_string(n) + "句：今晚唱什么"; }
};

TEST_F(LongHistoryJourney, GroupsOlderLinesComeWithAPullThenOneIsDeletedAndOneCopied) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(scrollToAndTap("我的群 (", true));
  ASSERT_NO_FATAL_FAILURE(openTheGroup());

  // More lines than a page, written while the chat is open: the chat follows them down, so the
  // last shows without the reader scrolling and the first has gone up out of sight.
  constexpr int kLines = 32;
  for (int n = 1; n <= kLines; ++n) world().group().memberWrites(1002, line(n));
  ASSERT_TRUE(waitFor(line(kLines), kDefaultLimit, true));
  EXPECT_FALSE(shows(line(1), true));

  // Opened again: the latest page, without the first lines.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntil([&] { return !chatOpen(); }, "the group's chat closed"));
  ASSERT_NO_FATAL_FAILURE(openTheGroup());
  ASSERT_TRUE(waitFor(line(kLines), kDefaultLimit, true));
  EXPECT_FALSE(shows(line(1), true));

  // Scrolled back to the top and pulled further: the older lines come.
  ASSERT_TRUE(scrollBackUntilTappable(line(1), 40));
  EXPECT_TRUE(shows(line(2), true));

  // The second line swiped away; the first stays.
  ASSERT_TRUE(swipeToDelete(line(2)));
  ASSERT_TRUE(waitUntilGone(line(2)));
  EXPECT_TRUE(shows(line(1), true));

  // The first line copied and sent on: the copy names its writer before the line.
  ASSERT_TRUE(copyLine(line(1)));
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(paste());
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("group message: 小红"));
}

TEST_F(LongHistoryJourney, BuddysOlderLinesComeWithTheHistoryButton) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  constexpr int kLines = 30;
  for (int n = 1; n <= kLines; ++n) ASSERT_TRUE(world().writeTo(1001, 10001, line(n)));
  // The recent contacts show his last line; the person opens the conversation there.
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(waitFor(line(kLines)));
  ASSERT_TRUE(tap(line(kLines)));
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(waitFor(line(kLines)));
  EXPECT_FALSE(shows(line(1)));

  // The chat's top offers the rest, and says that five of them are still unread.
  ASSERT_TRUE(scrollBackUntilTappable("查看历史消息(还有5条未读消息)", 40));
  ASSERT_TRUE(tap("查看历史消息(还有5条未读消息)"));
  ASSERT_TRUE(scrollBackUntilTappable(line(1), 40));
  EXPECT_TRUE(shows(line(2)));
  // Answered from the top of the history: the answer goes out and shows at the chat's foot.
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(type("都看到了"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("message to 1001: 都看到了"));
  ASSERT_TRUE(waitFor("都看到了"));
}

}  // namespace
}  // namespace zorva::journeys
