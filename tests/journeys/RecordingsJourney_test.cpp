// The recordings page from the channel tab: a recording that cannot be played says so, the latest list
// pages on past its first 20 rows as it is dragged and as the mouse wheel turns, and a recording
// plays to its end.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class RecordingsJourney : public Journey {};

TEST_F(RecordingsJourney, ALostRecordingSaysSoTheListPagesOnAndARecordingPlaysToItsEnd) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tapImage("icon_yuyin_huiyin.png"));  // "voz" of the channel grid
  ASSERT_TRUE(tap("最新录音"));
  ASSERT_TRUE(waitFor("[经典] 童年"));
  ASSERT_TRUE(waitFor("老周"));  // who published it

  // The fifth row's audio is gone from the world's server: the row says so.
  ASSERT_TRUE(scrollUntil("[民谣] 海边", 4));  // the row after it: the whole row is on the screen
  ASSERT_TRUE(tapImageInRowOf("icon_huiyin_maipian.png", "[流行] 丢失的磁带"));
  ASSERT_TRUE(waitFor("哎呀，网络不给力哦，稍后再试吧"));
  ASSERT_TRUE(waitUntilGone("哎呀，网络不给力哦，稍后再试吧"));
  ASSERT_TRUE(waitUntilTappable("[民谣] 海边"));  // the toast has faded out

  // The twentieth row, then past it: the next rows come as the list is dragged past its end, and
  // the page after them as the mouse wheel brings the list to its end.
  ASSERT_TRUE(scrollUntil("[流行] 旧时光 2", 20));
  ASSERT_TRUE(scrollUntil("[民谣] 雨巷 2", 5));
  ASSERT_TRUE(wheelUntil("[经典] 旧时光 3"));

  // Further on, past the next page too: "小河淌水 3" lasts 6 seconds; its row counts the time
  // played, then shows its length again.
  ASSERT_TRUE(scrollUntil("[流行] 小河淌水 3", 12));
  ASSERT_TRUE(scrollUntil("[民谣] 茉莉花 3", 2));  // the row after it: the whole row is on the screen
  ASSERT_TRUE(tapImageInRowOf("icon_huiyin_maipian.png", "[流行] 小河淌水 3"));
  ASSERT_TRUE(waitFor("/00:06", kDefaultLimit, true));
  ASSERT_TRUE(waitUntil([&] { return !shows("/00:06", true); }, "the end of the play"));
  EXPECT_TRUE(shows("00:06"));
  EXPECT_FALSE(shows("哎呀，网络不给力哦，稍后再试吧"));
}

}  // namespace
}  // namespace zorva::journeys
