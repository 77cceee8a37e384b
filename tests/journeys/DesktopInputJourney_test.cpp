// A person at the desktop with a mouse and a keyboard: End, Home, Page Down and Page Up move the
// buddy list, a click opens its lowest friend group, a click on the status bar brings its top back;
// a click opens a buddy's chat, whose smiley picker turns to its second page under a drag and back
// with a tap on its page dots, and smileys from both pages reach the world.
#include <QtCore/qnamespace.h>

#include <string>

#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class DesktopInputJourney : public Journey {};

TEST_F(DesktopInputJourney, ListPagedByKeysChatOpenedByClickSmileysFromBothPages) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  // The world's first news are in (the group's line comes last): the recent contacts fill the top
  // of the list, its friend groups are below the screen.
  ASSERT_TRUE(waitFor("我先练练嗓子"));
  const auto topGone = [&] { return !shows("找到更多好友"); };

  // End takes the list to its end, where a click opens the lowest group; Home brings the list's top
  // back, Page Down pages away from it and Page Up back; a click on the status bar brings the top
  // back from the end.
  ASSERT_TRUE(pressKey(Qt::Key_End));
  ASSERT_TRUE(waitFor("同学 (", kDefaultLimit, true));
  ASSERT_TRUE(waitUntil(topGone, "the list's end"));
  ASSERT_TRUE(click("同学 (", true));
  ASSERT_TRUE(waitFor("王五"));
  ASSERT_TRUE(pressKey(Qt::Key_Home));
  ASSERT_TRUE(waitFor("找到更多好友"));
  ASSERT_TRUE(pressKey(Qt::Key_PageDown));
  ASSERT_TRUE(waitUntil(topGone, "the list's top to page away"));
  ASSERT_TRUE(pressKey(Qt::Key_PageUp));
  ASSERT_TRUE(waitFor("找到更多好友"));
  ASSERT_TRUE(pressKey(Qt::Key_End));
  ASSERT_TRUE(waitFor("王五"));
  ASSERT_TRUE(waitUntil(topGone, "the list's end"));
  ASSERT_TRUE(clickStatusBar());
  ASSERT_TRUE(waitFor("找到更多好友"));

  // A click on a recent contact opens his chat.
  ASSERT_TRUE(click("小明"));
  ASSERT_TRUE(waitFor("按住 说话"));
  EXPECT_NE(screenTitle().find("小明"), std::string::npos) << "the chat's header reads \"" << screenTitle() << "\"";

  // The smiley picker's second page under a finger drawn leftwards across the whole page, and a
  // smiley from it (a pick puts the picker away); opened again, the picker is where it was, and the
  // other page's dot turns it back to the first page for a smiley from there.
  ASSERT_TRUE(tapImage("icon_conv_smiley.png"));
  ASSERT_TRUE(dragImage("{tp.png", -320));
  ASSERT_TRUE(tapImage("{zan.png"));
  ASSERT_TRUE(waitFor("[赞]"));
  ASSERT_TRUE(tapImage("icon_conv_smiley.png"));
  ASSERT_TRUE(tapImage("icon_conv_bq_yuan1.png"));
  ASSERT_TRUE(tapImage("{tp.png"));
  ASSERT_TRUE(waitFor("[赞][调皮]"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("message to 1001: /{zan/{tp"));
}

}  // namespace
}  // namespace zorva::journeys
