// A take kept on the device: performed, left unpublished (back from the publish screen), found again
// through the own list's tip in the local recordings, opened in the edit panel and published from
// there: the service has it.
#include "tests/journeys/Journey.h"

namespace zorva::journeys {
namespace {

class LocalRecordingsJourney : public Journey {};

TEST_F(LocalRecordingsJourney, AKeptTakeIsEditedAndPublishedFromTheLocalRecordings) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(performATake(std::chrono::seconds(6)));
  // Not now: the take stays on the device.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilTappable("取消"));
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitUntilGone("开始表演"));

  // The own list says a recording waits; its tip leads to the local recordings.
  ASSERT_TRUE(tap("最新录音"));
  ASSERT_TRUE(tap("我的录音"));
  ASSERT_TRUE(waitFor("还有1条录音未发布，点此查看"));
  ASSERT_TRUE(tap("还有1条录音未发布，点此查看"));
  ASSERT_TRUE(waitFor("本地录音"));
  ASSERT_TRUE(waitFor("我的录音"));
  ASSERT_TRUE(tap("剪辑"));
  ASSERT_TRUE(waitFor("剪掉不想要的部分，保留精彩片段"));
  ASSERT_TRUE(tap("发布"));
  ASSERT_TRUE(waitFor("发布录音"));
  ASSERT_TRUE(typeInto("给录音起个名字", "留着的歌"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(tap("发布"));
  ASSERT_TRUE(waitForWorld("published by 10001: 留着的歌"));
}

}  // namespace
}  // namespace zorva::journeys
