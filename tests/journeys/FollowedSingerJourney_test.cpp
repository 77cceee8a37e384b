// Singers followed from their recordings' pages: 青禾 followed from her recording's page, whose name
// there shows whom she follows; the hot list's who-line opens a singer's profile; on 童年's page
// the comment of the followed 青禾 is counted as hers, seconded (the service has it and its count
// shows; a second time is refused), a comment is sent with the Return key, the recording plays to
// its end and is stopped by the person on a second play, and 老周 is followed and unfollowed; the
// subscribed list then holds what 青禾 commented on and what she published, and the user's own
// followed list holds her, on a channel's microphone now, and her row opens her profile.
#include <algorithm>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class FollowedSingerJourney : public Journey {};

TEST_F(FollowedSingerJourney, ASingerIsFollowedHerCommentSecondedAndTheRecordingPlayed) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tapImage("icon_yuyin_huiyin.png"));
  ASSERT_TRUE(tap("最新录音"));
  ASSERT_TRUE(waitFor("[经典] 童年"));

  // 青禾's recording: she is followed from its page, and her name there shows whom she follows.
  ASSERT_TRUE(scrollUntil("[民谣] 小城故事", 3));
  ASSERT_TRUE(tap("[民谣] 小城故事"));
  ASSERT_TRUE(waitFor("录音详情"));
  ASSERT_TRUE(waitFor("粉丝 0"));
  ASSERT_TRUE(tap("+关注"));
  ASSERT_TRUE(waitForWorld("10001 follows 10002"));
  ASSERT_TRUE(waitFor("粉丝 1"));
  ASSERT_TRUE(tap("青禾"));
  ASSERT_TRUE(waitFor("TA的关注"));
  ASSERT_TRUE(waitFor("晓风"));  // 青禾 follows the signed-in user
  ASSERT_TRUE(waitFor("关注 1    录音 12"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("录音详情"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("录音详情"));

  // The hot list: the who-line of 童年's row opens its singer's profile.
  ASSERT_TRUE(tap("热音排行"));
  ASSERT_TRUE(waitFor("[经典] 童年"));
  ASSERT_TRUE(tap("老周"));
  ASSERT_TRUE(waitFor("Zorva:10003"));  // 老周's profile: not a buddy, he can be added
  EXPECT_TRUE(shows("加为好友"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("[经典] 童年"));

  // 童年's page: the comment of 青禾, whom the user follows now, counts as one of theirs.
  ASSERT_TRUE(tap("[经典] 童年"));
  ASSERT_TRUE(waitFor("录音详情"));
  ASSERT_TRUE(waitFor("评论 1（你关注的1人评论过）"));
  // Her comment seconded: the service has it, and the row shows its count.
  ASSERT_TRUE(tap("青禾：小时候的歌"));
  ASSERT_TRUE(waitForWorld("comment 9004 seconded by 10001"));
  ASSERT_TRUE(waitFor("顶 1", kDefaultLimit, true));
  // Once is all: the service refuses a second time, and the person is told so.
  ASSERT_TRUE(tap("青禾：小时候的歌"));
  ASSERT_TRUE(waitFor("你已经评论过了"));
  ASSERT_TRUE(waitUntilGone("你已经评论过了"));
  ASSERT_TRUE(waitUntilTappable("写下你的评论"));  // the notice has faded out
  const auto deeds = world().deeds();
  EXPECT_EQ(std::count(deeds.begin(), deeds.end(), "comment 9004 seconded by 10001"), 1);

  // A comment sent with the Return key.
  ASSERT_TRUE(typeInto("写下你的评论", "好听的童年"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("comment on 1004 by 10001: 好听的童年"));
  ASSERT_TRUE(waitFor("我：好听的童年"));

  // Played to its end (nine seconds), then played again and stopped by the person.
  ASSERT_TRUE(tap("播放"));
  ASSERT_TRUE(waitFor("停止"));
  ASSERT_TRUE(waitFor("播放"));
  ASSERT_TRUE(tap("播放"));
  ASSERT_TRUE(waitFor("停止"));
  ASSERT_TRUE(tap("停止"));
  ASSERT_TRUE(waitFor("播放"));

  // 老周 followed and unfollowed again.
  ASSERT_TRUE(tap("+关注"));
  ASSERT_TRUE(waitForWorld("10001 follows 10003"));
  ASSERT_TRUE(waitFor("粉丝 1"));
  ASSERT_TRUE(tap("取消关注"));
  ASSERT_TRUE(waitForWorld("10001 no longer follows 10003"));
  ASSERT_TRUE(waitFor("+关注"));
  ASSERT_TRUE(waitFor("粉丝 0"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("录音详情"));

  // The subscribed list holds what 青禾 commented on: 童年, whose singer is not followed any more, is
  // there for her comment, which its page showed; then what she published.
  ASSERT_TRUE(tap("我的收听"));
  ASSERT_TRUE(waitFor("[经典] 童年"));
  ASSERT_TRUE(waitFor("青禾 评论了"));
  const auto childhood = rowTexts("[经典] 童年");
  EXPECT_NE(std::find(childhood.begin(), childhood.end(), "青禾 评论了"), childhood.end()) << testing::PrintToString(childhood);
  ASSERT_TRUE(scrollUntil("[民谣] 小城故事", 3));
  ASSERT_TRUE(waitFor("青禾 发布了"));
  // The subscribed tab's title button shows whom the user follows; 青禾's row opens her profile.
  ASSERT_TRUE(tapImage("icon_huiyin_top_shouting.png"));
  ASSERT_TRUE(waitFor("我的关注"));
  ASSERT_TRUE(waitFor("已关注"));
  // The list asks where its people are: 青禾 sings on a channel's microphone now.
  ASSERT_TRUE(waitForWorld("places asked of 1 people"));
  ASSERT_TRUE(waitFor("正在麦上"));
  ASSERT_TRUE(waitFor("关注 1", kDefaultLimit, true));
  ASSERT_TRUE(tap("青禾"));
  ASSERT_TRUE(waitFor("Zorva:10002"));
}

}  // namespace
}  // namespace zorva::journeys
