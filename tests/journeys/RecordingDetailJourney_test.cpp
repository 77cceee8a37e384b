// A recording's page from the latest list: its comments, a comment written (the service has it, it
// shows and the device buzzes), its singer followed (the service has it, the fans count rises and the
// singer's fans list holds the user) and the recording reported, once with the sheet's first reason
// and once from the report page (the service has each reason and thanks the person).
#include "platform/ui/Vibration.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class RecordingDetailJourney : public Journey {};

TEST_F(RecordingDetailJourney, CommentsAreReadAndWrittenTheSingerFollowedAndTheRecordingReported) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tapImage("icon_yuyin_huiyin.png"));
  ASSERT_TRUE(tap("最新录音"));
  ASSERT_TRUE(waitFor("[经典] 童年"));
  ASSERT_TRUE(tap("[经典] 童年"));
  ASSERT_TRUE(waitFor("录音详情"));
  ASSERT_TRUE(waitFor("青禾：小时候的歌"));
  EXPECT_TRUE(waitFor("标签：经典"));
  ASSERT_TRUE(waitFor("粉丝 0"));

  // The demo account is one of the two whose comments buzz the device: on a desktop the window asks
  // for attention (what the window host does, counted here).
  auto attention = std::make_shared<int>(0);
  ui::Vibration::setAttention([attention] { ++*attention; });
  // A listed word of the service's word list: refused here, never sent.
  ASSERT_TRUE(typeInto("写下你的评论", "这里可以办证"));
  ASSERT_TRUE(tap("发表"));
  ASSERT_TRUE(waitFor("包含敏感词汇"));
  EXPECT_FALSE(shows("我：这里可以办证"));
  ASSERT_TRUE(waitUntilGone("包含敏感词汇"));
  ASSERT_TRUE(replaceIn("这里可以办证", "想起小时候"));
  ASSERT_TRUE(tap("发表"));
  ASSERT_TRUE(waitForWorld("comment on 1004 by 10001: 想起小时候"));
  EXPECT_FALSE(world().did("comment on 1004 by 10001: 这里可以办证"));
  ASSERT_TRUE(waitFor("我：想起小时候"));
  // Dated as it was written: moments ago, not the seeded comments' 2020.
  EXPECT_TRUE(waitUntil([&] { return shows("秒前", true) || shows("分钟前", true); }, "the new comment dated just now"));
  EXPECT_TRUE(waitUntil([&] { return *attention == 1; }, "the window to ask for attention once"));
  EXPECT_TRUE(shows("评论 2"));

  ASSERT_TRUE(tap("+关注"));
  ASSERT_TRUE(waitForWorld("10001 follows 10003"));
  ASSERT_TRUE(waitFor("粉丝 1"));
  EXPECT_TRUE(shows("取消关注"));
  // The singer's fans: the signed-in user is one of them now.
  ASSERT_TRUE(tap("粉丝 1"));
  ASSERT_TRUE(waitFor("TA的粉丝"));
  ASSERT_TRUE(waitFor("晓风"));
  ASSERT_TRUE(waitFor("粉丝 1", kDefaultLimit, true));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("录音详情"));

  // The report sheet: the first reason goes out as it is and the service thanks the person.
  ASSERT_TRUE(tap("举报"));
  ASSERT_TRUE(tap("包含色情、政治等违规内容"));
  ASSERT_TRUE(waitForWorld("recording 1004 reported by 10001: 包含色情、政治等违规内容"));
  ASSERT_TRUE(waitFor("举报成功，谢谢支持"));
  // The second opens the report page for the person's own words.
  ASSERT_TRUE(tap("举报"));
  ASSERT_TRUE(tap("此内容侵犯了我的权益"));
  ASSERT_TRUE(waitFor("举报录音"));
  ASSERT_TRUE(typeInto("请写下举报的理由", "不是原唱"));
  ASSERT_TRUE(tap("提交"));
  ASSERT_TRUE(waitForWorld("recording 1004 reported by 10001: 不是原唱"));
  ASSERT_TRUE(waitFor("举报成功，谢谢支持"));
}

}  // namespace
}  // namespace zorva::journeys
