// Messages while the window is minimized: a buddy's line is announced on the desktop (the window's
// title counts it), and the window shown again opens the chat with that buddy; when two buddies
// wrote meanwhile, it opens the buddy list instead.
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/GroupWorld.h"

namespace zorva::journeys {
namespace {

class BackgroundMessagesJourney : public Journey {
 protected:
  // The window's title counts unread lines ("zorva (3)"): the count it shows, 0 for none.
  int titleCount() const {
    const std::string title = windowTitle();
    const auto open = title.find(" (");
    if (open == std::string::npos || title.back() != ')') return 0;
    return std::stoi(title.substr(open + 2, title.size() - open - 3));
  }
};

TEST_F(BackgroundMessagesJourney, OneBuddyOpensTheChatTwoOpenTheList) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  // The buddies are away: none of them writes on his own while the window is minimized (a line
  // written for the journey still arrives).
  for (const auto& person : servicepeer::BuddyListWorld::initialPeople()) world().buddies().holdPresence(person.uid, false);
  // Nor does the group chat: a line of its own would make two writers of one.
  world().group().holdChatter(true);
  // What they wrote before is read: the counts below move with the journey's lines alone.
  ASSERT_TRUE(receiveWorldSends());
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));

  // One buddy writes while the window is minimized: the title counts his line, and shown again,
  // the window opens his chat.
  minimizeWindow();
  ASSERT_TRUE(waitUntil([&] { return titleCount() > 0; }, "the window's title counting the unread lines"));
  const int before = titleCount();
  ASSERT_TRUE(world().writeTo(1001, 10001, "晚上来频道吗"));
  ASSERT_TRUE(waitForWorld("1001 wrote to 10001: 晚上来频道吗"));
  // The desktop announces his line (a group's line sent before the chatter was held may be counted
  // first, and announces nobody).
  ASSERT_TRUE(waitForDesktopNotice("晚上来频道吗"));
  ASSERT_TRUE(waitUntil([&] { return titleCount() > before; }, "the window's title counting the new line"));
  restoreWindow();
  ASSERT_TRUE(waitFor("晚上来频道吗"));
  ASSERT_TRUE(waitFor("按住 说话"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("按住 说话"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));

  // Two buddies write: shown again, the window opens the buddy list.
  minimizeWindow();
  ASSERT_TRUE(waitUntil([&] { return titleCount() > 0; }, "the window's title counting the unread lines"));
  const int unread = titleCount();
  ASSERT_TRUE(world().writeTo(1001, 10001, "我先到了"));
  ASSERT_TRUE(waitForWorld("1001 wrote to 10001: 我先到了"));
  ASSERT_TRUE(world().writeTo(1002, 10001, "我也来"));
  ASSERT_TRUE(waitForWorld("1002 wrote to 10001: 我也来"));
  // The desktop shows the newest notice in place of the one before: the second buddy's line.
  ASSERT_TRUE(waitForDesktopNotice("我也来"));
  ASSERT_TRUE(waitUntil([&] { return titleCount() >= unread + 2; }, "the window's title counting both lines"));
  restoreWindow();
  ASSERT_TRUE(waitUntilGone("Zorva号：10001"));
  ASSERT_TRUE(waitFor("找到更多好友"));
  ASSERT_TRUE(waitFor("我先到了"));  // the recent contacts, newest lines first
  ASSERT_TRUE(waitFor("我也来"));
  EXPECT_FALSE(shows("按住 说话")) << "a chat opened: " << screenTexts();
}

}  // namespace
}  // namespace zorva::journeys
